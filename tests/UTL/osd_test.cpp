// The operating-system layer: arguments, clock, path names and folders.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "cfn_string.hpp"
#include "osd.hpp"
#include "vesk_test_support.hpp"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The program name is argument 0 and is not counted, so three strings give a count of 2.
TEST(OsdArgs, CountAndFetch) {
    OSD_SET_ARGS(std::vector<std::string>{"prog", "-n", "a longer argument"});
    EXPECT_EQ(OSD_IARGC(), 2);
    // A string that already has a length acts as a fixed field: the argument is cut or
    // blank-padded to 8 characters. The x filling would show any position left unwritten.
    std::string arg(8, 'x');
    OSD_GETARG(0, arg);
    EXPECT_EQ(arg, "prog    ");
    OSD_GETARG(2, arg);
    EXPECT_EQ(arg, "a longer");  // cut to the field
    // Index 3 is one past the last argument. It and a negative index blank the whole field instead
    // of failing.
    OSD_GETARG(3, arg);
    EXPECT_EQ(arg, "        ");
    OSD_GETARG(-1, arg);
    EXPECT_EQ(arg, "        ");
    // An empty string has no field length to keep, so it takes the argument uncut.
    std::string bare;
    OSD_GETARG(2, bare);
    EXPECT_EQ(bare, "a longer argument");

    const char* argv[] = {"p", "x"};
    OSD_SET_ARGS(2, argv);
    EXPECT_EQ(OSD_IARGC(), 1);
    // Without even a program name the count is 0, not -1.
    OSD_SET_ARGS(std::vector<std::string>{});
    EXPECT_EQ(OSD_IARGC(), 0);
}

TEST(OsdPlatform, TimeOsAndIoStatus) {
    {
        // The fraction .75 tells cutting from rounding: rounding would give 1700000124. The inner
        // block ends the guard before the other checks.
        const vesk_test::ClockGuard clock(1700000123.75);
        EXPECT_EQ(OSD_TIME(), 1700000123LL);
    }

    EXPECT_EQ(OSD_GET_OS(), 2);

    // Only the first word counts, in either case and as a whole: "EOF   tail" matches, "EOFX" does
    // not.
    const std::vector<std::pair<std::string, int>> ios = {
        {"OK", 0}, {"ok", 0}, {"Ok  ", 0}, {"EOF", -1}, {"eof", -1}, {"eOf ", -1},
        {"EOFX", -9999}, {"OKAY", -9999}, {"", -9999}, {"ERR", -9999}, {"EOF   tail", -1},
    };
    for (const auto& [name, value] : ios) EXPECT_EQ(OSD_IOS(name), value) << "[" << name << "]";
}

TEST(OsdPath, NormaliseFileName) {
    struct Case {
        std::string in, out;
    };
    // The length never changes: backslashes and a final CR are replaced one for one, and padding
    // stays. Rows with NULs need the s suffix, or the text would end at the first NUL.
    const std::vector<Case> cases = {
        {".\\vdx\\heads.vgf  ", "./vdx/heads.vgf  "},
        {"a/b\\c", "a/b/c"},
        {"plain.txt", "plain.txt"},
        {"name.txt\r   ", "name.txt    "},  // a final CR becomes a blank
        {"dir\\x\r", "dir/x "},
        {"a\rb", "a\rb"},                    // a CR inside the name stays
        {"a\\b\0\0"s, "a/b\0\0"s},           // padding is not touched
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        OSD_S_FILENAME(s);
        EXPECT_EQ(s, c.out) << "[" << c.in << "]";
    }
    // This form returns a new string and also drops the trailing blanks, including the one that
    // replaced the CR.
    EXPECT_EQ(OSD_FILENAME(".\\out\\file.txt\r  "), "./out/file.txt");
    EXPECT_EQ(OSD_FILENAME("   "), "");
}

TEST(OsdPath, SplitIntoFolderAndFile) {
    struct Case {
        std::string path, dir, file;
    };
    // The split is after the last slash of either kind, which stays with the folder and is not
    // converted. A path without one gets "./" as its folder.
    const std::vector<Case> cases = {
        {"a/b/c.txt", "a/b/", "c.txt"},
        {"a\\b\\c.txt  ", "a\\b\\", "c.txt"},
        {"a\\b/c.txt", "a\\b/", "c.txt"},
        {"c.txt", "./", "c.txt"},
        {"a/b/", "a/b/", ""},
        {"/root.txt", "/", "root.txt"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that both start empty. Left over from the previous row, they
        // would count as fixed fields.
        std::string dir, file;
        OSD_FSPLIT(c.path, dir, file);
        EXPECT_EQ(dir, c.dir) << "[" << c.path << "]";
        EXPECT_EQ(file, c.file) << "[" << c.path << "]";
    }
    // Fixed fields are blank-padded.
    std::string dir(6, 'x'), file(6, 'x');
    OSD_FSPLIT("ab", dir, file);
    EXPECT_EQ(dir, "./    ");
    EXPECT_EQ(file, "ab    ");
    // The file field still holds "ab" from the call before, so an empty file part has to overwrite
    // it with blanks.
    OSD_FSPLIT("d/", dir, file);
    EXPECT_EQ(file, "      ");
}

TEST(OsdPath, BaseName) {
    struct Case {
        std::string path, suffix, base;
    };
    // Trailing blanks are dropped from path and suffix before they are compared. A blank suffix
    // removes nothing, and a suffix equal to the whole name leaves an empty string.
    const std::vector<Case> cases = {
        {"dir/sub/name.vgf", ".vgf", "name"},
        {"dir\\sub\\name.vgf   ", ".vgf  ", "name"},
        {"dir/sub/name.vgf", ".txt", "name.vgf"},
        {"dir/sub/name.vgf", "   ", "name.vgf"},
        {"name.vgf", ".vgf", "name"},
        {"name.vgf", "", "name.vgf"},
        {"dir/.vgf", ".vgf", ""},
        {"dir/", "", ""},
        // Only an ending of the whole path counts.
        {"a.vgf/b", ".vgf", "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OSD_BASENAME(c.path, c.suffix), c.base) << "[" << c.path << "] [" << c.suffix << "]";
}

TEST(OsdPath, LastIndex) {
    // Positions count from 1 and matches may overlap: "aa" fits at 1 and 2, and the last one is
    // returned. 0 means not found, also for an empty pattern.
    EXPECT_EQ(OSD_RINDEX("aaa", "aa"), 2);
    EXPECT_EQ(OSD_RINDEX("a/b/c", "/"), 4);
    EXPECT_EQ(OSD_RINDEX("abc", "x"), 0);
    EXPECT_EQ(OSD_RINDEX("abc", ""), 0);
}

// Folder and file work in a fresh scratch folder; the current folder is
// restored afterwards.
class OsdFolders : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    OsdFolders() : ScratchDir("osd_test") {}
    // The current folder belongs to the whole process. It is put back before the fixture is
    // destroyed, so later tests do not start inside a scratch folder.
    void TearDown() override { fs::current_path(home_); }

    const fs::path home_ = fs::current_path();
};

TEST_F(OsdFolders, MakeFoldersWithParents) {
    // 99 is no expected result, so a call that forgets to set ios fails the check.
    int ios = 99;
    OSD_MKDIR(path("a/b/c"), ios);
    EXPECT_EQ(ios, 0);
    EXPECT_TRUE(fs::is_directory(path("a/b/c")));
    EXPECT_TRUE(OSD_DIREXISTS(path("a/b/c")));

    // Existing folder: success; backslashes and padding are normalised.
    ios = 99;
    OSD_MKDIR(path("a") + "\\b\\c   ", ios);
    EXPECT_EQ(ios, 0);
    OSD_MKDIR(path("x") + "\\y\\", ios);
    EXPECT_EQ(ios, 0);
    EXPECT_TRUE(fs::is_directory(path("x/y")));

    // A name that cannot become a folder: a file in the way.
    put("file", "data");
    // Each refusal below gives the same -2, not the system's error number as OSD_CHDIR does.
    OSD_MKDIR(path("file"), ios);
    EXPECT_EQ(ios, -2);
    OSD_MKDIR(path("file/sub"), ios);
    EXPECT_EQ(ios, -2);
    OSD_MKDIR("   ", ios);
    EXPECT_EQ(ios, -2);

    // A folder name with shell characters is only a name.
    OSD_MKDIR(path("q\" && touch pwned \""), ios);
    EXPECT_EQ(ios, 0);
    // Passed through a shell, the name would create this file in the current folder, which is
    // still home_ here.
    EXPECT_FALSE(fs::exists(home_ / "pwned"));
    EXPECT_FALSE(fs::exists(dir() / "pwned"));
}

TEST_F(OsdFolders, DriveLettersAreRefused) {
    // On a POSIX system "d:" is an ordinary relative name. Working inside the scratch folder lets
    // the test see such a folder if one is made.
    fs::current_path(dir());
    int ios = 0;
    OSD_MKDIR("d:\\data\\out", ios);
    EXPECT_EQ(ios, -2);
    EXPECT_FALSE(fs::exists(dir() / "d:"));
    EXPECT_FALSE(OSD_DIREXISTS("c:\\"));
    EXPECT_NE(OSD_CHDIR("c:\\"), 0);
}

TEST_F(OsdFolders, DirExists) {
    put("f.txt", "x");
    fs::create_directories(path("d"));
    EXPECT_TRUE(OSD_DIREXISTS(path("d")));
    EXPECT_TRUE(OSD_DIREXISTS(path("d") + "   "));
    EXPECT_FALSE(OSD_DIREXISTS(path("f.txt")));
    EXPECT_FALSE(OSD_DIREXISTS(path("missing")));
    EXPECT_FALSE(OSD_DIREXISTS(""));
}

TEST_F(OsdFolders, ChangeAndGetCurrentFolder) {
    fs::create_directories(path("w/inner"));
    put("w/file", "x");
    EXPECT_EQ(OSD_CHDIR(path("w")), 0);
    // The system reports the current folder with symbolic links resolved, so the expected path has
    // to be resolved as well.
    EXPECT_EQ(fs::current_path(), fs::canonical(path("w")));

    EXPECT_EQ(OSD_CHDIR("inner   "), 0);
    std::string dir;
    EXPECT_EQ(OSD_GETCWD(dir), 0);
    EXPECT_EQ(fs::path(dir), fs::canonical(path("w/inner")));
    // The field keeps its 512 characters and must be longer than the path, or the cut text would
    // not equal dir.
    std::string field(512, 'x');
    EXPECT_EQ(OSD_GETCWD(field), 0);
    EXPECT_EQ(field.size(), 512u);
    EXPECT_EQ(std::string(cfn::text(field)), dir);

    // Goes back up to w, where "file" exists and "nowhere" does not.
    EXPECT_EQ(OSD_CHDIR(".."), 0);
    EXPECT_EQ(OSD_CHDIR("file"), ENOTDIR);
    EXPECT_EQ(OSD_CHDIR("nowhere"), ENOENT);
    // A failed change leaves the folder as it was.
    EXPECT_EQ(fs::current_path(), fs::canonical(path("w")));
}

TEST_F(OsdFolders, RenameReplacesTarget) {
    put("from.txt", "new");
    put("to.txt", "old");
    int ios = 99;
    EXPECT_EQ(OSD_RENAME(path("from.txt"), path("to.txt"), ios), 0);
    EXPECT_EQ(ios, 0);
    EXPECT_FALSE(fs::exists(path("from.txt")));
    EXPECT_EQ(get("to.txt"), "new");

    // Backslash names and padding.
    fs::current_path(dir());
    EXPECT_EQ(OSD_RENAME(".\\to.txt  ", ".\\moved.txt", ios), 0);
    EXPECT_EQ(get("moved.txt"), "new");

    // ios is still 0 from the rename above, so this also proves that a failure is written to it.
    EXPECT_EQ(OSD_RENAME(path("absent.txt"), path("x.txt"), ios), ENOENT);
    EXPECT_EQ(ios, ENOENT);
}

}  // namespace
