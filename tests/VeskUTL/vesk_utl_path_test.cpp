/*
 * Checks the path and folder helpers, first as pure text operations and then against real folders.
 * The text tests set IOSCODE to choose between backslash and slash conventions through an override
 * object limited to a scope, so that one case does not affect the next. The folder tests work
 * below a scratch directory and compare the helpers' results with what std::filesystem sees. Many
 * inputs carry trailing blanks or backslashes, since the helpers must accept names padded or
 * written that way. Expected failures go through one wrapper that captures the error stop and
 * returns its console text.
 */
#include "vesk_utl_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "vesk_test_support.hpp"
#include "vesk_utl_msg.hpp"

namespace {

namespace fs = std::filesystem;
using namespace VESK_UTL;

// Runs f, expecting the error stop; returns what went to the console.
template <class F>
std::string expect_error_stop(F&& f) {
    // A missing stop is recorded as a failure without ending the test, so the status is looked at
    // only when a stop took place.
    const vesk_test::StopOutcome r = vesk_test::run_captured(std::forward<F>(f));
    EXPECT_TRUE(r.stopped);
    if (r.stopped) {
        EXPECT_EQ(r.status, 1);
    }
    return r.out;
}

// A fresh scratch folder per test.
class Folders : public ::testing::Test, protected vesk_test::ScratchDir {
protected:
    Folders() : ScratchDir("vesk_path") {}
    void touch(const std::string& rel) const { put(rel, "x\n"); }
};

TEST(PathNames, FilenameAndGetdir) {
    const vesk_test::Override<int> code(IOSCODE, 2);
    std::string f = "  .\\vdx\\head.vgf   ";
    VESK_UTL_FILENAME(f);
    // Blanks at both ends are dropped and backslashes become slashes, but the leading dot step
    // stays.
    EXPECT_EQ(f, "./vdx/head.vgf");

    struct Case {
        const char* in;
        const char* out;
    };
    // The result runs up to and including the last separator of either kind. A bare file name or a
    // blank string has none and gives an empty string.
    const Case cases[] = {
        {"/data/model/head.vgf  ", "/data/model/"},
        {"head.vgf", ""},
        {"/data/model/", "/data/model/"},
        {"run\\files\\a.run", "run\\files\\"},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        std::string d = c.in;
        VESK_UTL_GETDIR(d);
        EXPECT_EQ(d, c.out) << c.in;
    }
}

TEST(PathNames, CheckpathAcceptsFullPathsOnly) {
    struct Case {
        int code;
        const char* path;
        bool ok;
    };
    // With code 2 the first character must be a slash or backslash, so even one leading blank
    // fails. With code 1 a colon in the text is enough, which is why "any text: here" passes. Code
    // 3 rejects even a path that code 2 accepts.
    const Case cases[] = {
        {2, "/data/run", true},      {2, "\\data\\run", true}, {2, "data/run", false},
        {2, " /data", false},        {2, "", false},           {1, "d:\\data", true},
        {1, "any text: here", true}, {1, "\\data\\run", false}, {3, "/data", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " [" + c.path + "]");
        const vesk_test::Override<int> code(IOSCODE, c.code);
        if (c.ok) {
            EXPECT_NO_THROW(VESK_UTL_CHECKPATH(c.path));
        } else {
            const std::string out = expect_error_stop([&] { VESK_UTL_CHECKPATH(c.path); });
            EXPECT_EQ(out,
                      "\nError occured!\nYou should specify entire path in the first line of the runfile!\n");
        }
    }
}

TEST(PathNames, HasExtension) {
    struct Case {
        const char* name;
        const char* ext;
        bool result;
    };
    // Only the name is lowered in case, so the extension must be given in lower case. The text
    // after the last dot needs only to begin with it: "head.VGFX" matches "vgf", while "x.nam.bak"
    // does not match "nam".
    const Case cases[] = {
        {"HEAD.VGF", "vgf", true},     {"HEAD.VGF", "VGF", false},  {"head", "vgf", false},
        {"head.VGFX  ", "vgf", true},  {"head.vg", "vgf", false},   {"a.b/model.run", "run", true},
        {"model.RUN", "run  ", true},  {"x.nam.bak", "nam", false},
    };
    for (const Case& c : cases) EXPECT_EQ(VESK_UTL_HAS_EXT(c.name, c.ext), c.result) << c.name << " " << c.ext;
}

TEST(PathNames, RelativeToAbsolute) {
    struct Case {
        int code;
        const char* root;
        const char* fname;
        const char* root_out;
        const char* fname_out;
    };
    // Only leading dot steps are resolved. For "./../../../k.vgf" on "/m/run" the first step is
    // dropped, two more remove "run" and "m", and the third finds nothing left, giving "/k.vgf". A
    // "./" further inside the name stays, and names such as "..k.vgf" are no steps at all.
    const Case cases[] = {
        {1, "a\\b\\c\\", "..\\..\\x.vgf", "a\\b\\c", "a\\x.vgf"},
        {1, "a\\b\\c\\", ".\\y.vgf", "a\\b\\c", "a\\b\\c\\y.vgf"},
        {1, "a\\b\\c", ".hidden", "a\\b\\c", ".hidden"},
        {1, "a/b/c/", "./y.vgf", "a\\b\\c", "a\\b\\c\\y.vgf"},  // both converted first
        {2, "/m/run/", "../data/./k.vgf", "/m/run", "/m/data/./k.vgf"},
        {2, "/m/run", "./../../../k.vgf", "/m/run", "/k.vgf"},
        {2, "/m/run", "  data/k.vgf", "/m/run", "data/k.vgf"},
        {2, "/m/run", "..\\k.vgf  ", "/m/run", "/m/k.vgf"},
        {2, "/m/run", "..k.vgf", "/m/run", "..k.vgf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.root) + " + " + c.fname);
        const vesk_test::Override<int> code(IOSCODE, c.code);
        // Both arguments are changed in place: the root loses its closing separator even where the
        // name needs no resolving.
        std::string root = c.root;
        std::string fname = c.fname;
        VESK_UTL_REL_TO_ABS(root, fname);
        EXPECT_EQ(root, c.root_out);
        EXPECT_EQ(fname, c.fname_out);
    }
    // A blank name changes nothing, not even the root.
    std::string root = "a\\b\\";
    std::string blank = "   ";
    VESK_UTL_REL_TO_ABS(root, blank);
    EXPECT_EQ(root, "a\\b\\");
    EXPECT_EQ(blank, "   ");
}

TEST_F(Folders, CreateTestAndMake) {
    // The padding must not become part of the last folder's name, and all three missing levels
    // have to be created in one call.
    const std::string nested = path("new folder/with blanks/deep") + "   ";
    EXPECT_FALSE(VESK_UTL_DIREXIST(nested));
    VESK_UTL_CREATEDIR(nested);
    EXPECT_TRUE(fs::is_directory(dir() / "new folder/with blanks/deep"));
    EXPECT_TRUE(VESK_UTL_DIREXIST(nested));
    VESK_UTL_CREATEDIR(nested);  // existing: nothing happens

    // Backslash names from run files work on this platform.
    VESK_UTL_CREATEDIR(path("win") + "\\style\\name");
    EXPECT_TRUE(fs::is_directory(dir() / "win/style/name"));

    VESK_UTL_IOSDIRMAKE(path("made/by/iosdirmake"));
    EXPECT_TRUE(fs::is_directory(dir() / "made/by/iosdirmake"));
    VESK_UTL_IOSDIRMAKE(path("made"));  // existing: no complaint

    EXPECT_FALSE(VESK_UTL_DIREXIST(path("nothing")));
    touch("plain.txt");
    // An existing plain file does not count as a directory.
    EXPECT_FALSE(VESK_UTL_DIREXIST(path("plain.txt")));
}

TEST_F(Folders, CreateFailureStops) {
    // A plain file in the place of a parent folder makes creation fail.
    touch("blocker");
    const std::string name = path("blocker/sub");
    const std::string out = expect_error_stop([&] { VESK_UTL_CREATEDIR(name + "  "); });
    EXPECT_EQ(out, "\nError occured!\nCould not create directory: " + name + "\n");
}

TEST_F(Folders, DeleteRemovesOnlyTheFolderFiles) {
    // Both codes must give the same result here. The second round starts with the folder and
    // keep.txt still present, which create_directories accepts.
    for (int code : {1, 2}) {
        const vesk_test::Override<int> c(IOSCODE, code);
        fs::create_directories(dir() / "work/sub");
        // Each temporary stream closes at the end of its statement, so the files are complete
        // before the deletion.
        std::ofstream(dir() / "work/a.txt") << "a";
        std::ofstream(dir() / "work/b.vgf") << "b";
        std::ofstream(dir() / "work/sub/keep.txt") << "k";
        VESK_UTL_IOSDELDIR(path("work"));
        EXPECT_TRUE(fs::is_directory(dir() / "work"));
        EXPECT_FALSE(fs::exists(dir() / "work/a.txt"));
        EXPECT_FALSE(fs::exists(dir() / "work/b.vgf"));
        EXPECT_TRUE(fs::exists(dir() / "work/sub/keep.txt"));
    }
    EXPECT_NO_THROW(VESK_UTL_IOSDELDIR(path("missing")));
}

TEST_F(Folders, AbsolutePath) {
    // The scratch path may itself contain symbolic links, so the expected names are built from its
    // resolved form.
    const fs::path base = fs::canonical(dir());
    std::string d = path("x/../abs/");
    VESK_UTL_ABS_PATH(d);
    EXPECT_EQ(d, (base / "abs").string());
    EXPECT_TRUE(fs::is_directory(base / "abs"));
    // Nothing is left behind in the folder.
    EXPECT_TRUE(fs::is_empty(base / "abs"));

    // A relative name is taken from the current folder.
    std::string rel = "rel\\sub";
    {
        const vesk_test::CurrentDir in_scratch(dir());
        VESK_UTL_ABS_PATH(rel);
    }
    EXPECT_EQ(rel, (base / "rel/sub").string());
}

TEST_F(Folders, ListingFilesAndFolders) {
    for (const char* f : {"b.vgf", "A.VGF", "c.txt", "name with blanks.vgf", "noext"}) touch(f);
    fs::create_directories(dir() / "sub1");
    // A folder whose name fits the pattern shows that "F" lists files only.
    fs::create_directories(dir() / "sub2.vgf");

    std::vector<std::string> list = {"stale"};
    EXPECT_TRUE(VESK_UTL_DIRINFO(dir().string(), "*.vgf", list, "F"));
    // Matching ignores case, names come in sorted order, and the earlier content of the list is
    // discarded.
    EXPECT_EQ(list, (std::vector<std::string>{"A.VGF", "b.vgf", "name with blanks.vgf"}));

    EXPECT_TRUE(VESK_UTL_DIRINFO(dir().string(), "*", list, "d"));
    EXPECT_EQ(list, (std::vector<std::string>{"sub1", "sub2.vgf"}));

    EXPECT_TRUE(VESK_UTL_DIRINFO(dir().string() + "   ", "*.*  ", list, "f"));
    // "*.*" also takes names without a dot, such as "noext", and blanks after the folder or the
    // pattern are ignored.
    EXPECT_EQ(list, (std::vector<std::string>{"A.VGF", "b.vgf", "c.txt", "name with blanks.vgf", "noext"}));

    EXPECT_TRUE(VESK_UTL_DIRINFO(dir().string(), "?.txt", list, "F"));
    EXPECT_EQ(list, (std::vector<std::string>{"c.txt"}));

    // No listing or batch file is left in the current folder or the listed one.
    EXPECT_FALSE(fs::exists(dir() / "dir_vesk.txt"));
    EXPECT_FALSE(fs::exists("dir_vesk.txt"));
    EXPECT_FALSE(fs::exists("dir.bat"));
}

TEST_F(Folders, ListingEdges) {
    std::vector<std::string> list = {"stale"};
    EXPECT_TRUE(VESK_UTL_DIRINFO(dir().string(), "*", list, "F"));
    EXPECT_TRUE(list.empty());

    list = {"stale"};
    // A missing folder is treated like an empty one: the call still succeeds and clears the list.
    EXPECT_TRUE(VESK_UTL_DIRINFO(path("missing"), "*", list, "F"));
    EXPECT_TRUE(list.empty());

    // More names than the first block of the work list.
    for (int i = 0; i < 120; ++i) touch("f" + std::to_string(1000 + i) + ".dat");
    EXPECT_TRUE(VESK_UTL_DIRINFO(dir().string(), "f*.dat", list, "F"));
    ASSERT_EQ(list.size(), 120u);
    EXPECT_EQ(list.front(), "f1000.dat");
    EXPECT_EQ(list.back(), "f1119.dat");

    // A kind other than files or folders ends in the error stop rather than an empty list.
    const std::string out = expect_error_stop([&] { VESK_UTL_DIRINFO(dir().string(), "*", list, "X"); });
    EXPECT_NE(out.find("Error occured!"), std::string::npos);
}

}  // namespace
