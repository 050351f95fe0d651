// Damaged model input, one small fixture per kind: each run is refused with
// an error status and a console message that names the file at fault, and
// none of them reaches "Normal termination". A name file whose output names
// one of its inputs leaves that input as it was, and a listing file that
// cannot be written is an error, not a quiet success.
#include "model_case.hpp"

namespace {

using namespace modeltest;

struct Damaged {
    const char* nam;
    std::vector<int> statuses;  // the statuses the refusal may have
    const char* names;          // the file the console message must name
    const char* says;           // and a part of what it says
};

TEST(DamagedInput, IsRefusedNamingTheFile) {
    const std::vector<Damaged> cases = {
        // "NaN" and "Inf" are no numbers of a model file.
        {"nan", {2}, "nan.txt", "Bad REAL value \"NaN\""},
        {"inf", {1, 2}, "inf.dis", "\"Inf\""},
        // A word where the constant belongs.
        {"conv", {1}, "conv.bcf", "ERROR CONVERTING \"one\""},
        // A column without width.
        {"width", {1}, "width.dis", "WIDTH (DELR) OF COLUMN 1 IS NOT POSITIVE"},
        // Binary arrays that do not fit the 11 x 1 grid or its 4-byte values,
        // a text file read as binary, and a record length no file can hold.
        {"grid9", {2}, "grid9.bin", "9 columns and 9 rows where the grid has 11 and 1"},
        {"double", {2}, "double.bin", "88 bytes where 44"},
        {"text", {2}, "trans.txt", "damaged"},
        {"huge", {2}, "huge.bin", "damaged"},
        // Checks that once stopped with a bare text: the text and the file.
        {"trpy", {99}, "trpy.bcf", "TRPY.EQ.0"},
        {"tdw", {1}, "tdw.hfb", "TDW.LT.0.0"},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.nam);
        const RunResult r = run_case("damaged", std::string(c.nam) + ".nam");
        EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), r.status), c.statuses.end())
            << "status " << r.status << "\n" << r.console;
        EXPECT_NE(r.console.find(c.names), std::string::npos) << r.console;
        EXPECT_NE(r.console.find(c.says), std::string::npos) << r.console;
        EXPECT_EQ(r.console.find("Normal termination"), std::string::npos) << r.console;
        // The listing ends with the reason too, not in the middle of an echo.
        const std::string lst = r.text(std::string(c.nam) + ".lst");
        EXPECT_NE(lst.find(c.names), std::string::npos) << lst;
    }
}

TEST(DamagedInput, AnOutputNamingAnInputLeavesItUntouched) {
    const std::string before = read_file(cases_dir() / "damaged" / "model.bas");
    const RunResult r = run_case("damaged", "clash.nam");
    EXPECT_EQ(r.status, 1) << r.console;
    EXPECT_NE(r.console.find("LIST          7  model.bas"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("BAS6          8  model.bas"), std::string::npos) << r.console;
    EXPECT_EQ(r.text("model.bas"), before) << "the basic-package file was overwritten";
    EXPECT_FALSE(fs::exists(r.dir / "model.hds")) << "no output may be opened";
}

TEST(DamagedInput, AListingOnAFullDeviceIsAnError) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const RunResult r = run_case("damaged", "full.nam");
    EXPECT_EQ(r.status, 2) << r.console;
    EXPECT_NE(r.console.find("/dev/full"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find("No space left on device"), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("Normal termination"), std::string::npos) << r.console;
}

}  // namespace
