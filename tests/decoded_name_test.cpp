/*
 * Runs two pure checks of the decoding over tables of inputs: whether a name carried in a text is
 * a plain file name, and which bits of a written mode are kept as permissions. A name is given to
 * the same function twice, once with each set of name rules, as the answers differ between POSIX
 * and Windows. In the table a name that passes the Windows rules passes the POSIX ones too, so the
 * Windows rules are the stricter.
 */
#include "decode/decoded_name.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel::testing {
namespace {

struct NameCase {
    const char* name;
    // Held as bytes, not as a C string, so that a name can have a zero byte within it, as the case
    // Nul0 does.
    Bytes file_name;
    bool plain_on_posix;
    bool plain_on_windows;
};

class PlainFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlainFileName, OnEachSystem)
{
    // A named variable, so that the text outlives both calls that look at its bytes.
    LineText line = line_of(GetParam().file_name);
    EXPECT_EQ(is_plain_file_name(line.bytes(), NameRules::Posix), GetParam().plain_on_posix)
        << hex(GetParam().file_name);
    EXPECT_EQ(is_plain_file_name(line.bytes(), NameRules::Windows), GetParam().plain_on_windows)
        << hex(GetParam().file_name);
}

// The device names are refused on Windows in either case, with an extension and with a blank
// before it ("Nul .txt"), but only as the whole stem: "NULL", "COM0" and "COM10" stay names.
// Control characters and 0x7F are refused under both rules, while bytes from 0x80 on are let
// through, which UTF-8 names need.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainFileName,
    ::testing::Values(
        NameCase{"Plain", bytes_of("cat.txt"), true, true}, NameCase{"WithBlank", bytes_of("my cat.jpg"), true, true},
        NameCase{"Utf8", bytes_of("k\xc3\xa4tzchen.jpg"), true, true},
        NameCase{"DotFile", bytes_of(".profile"), true, true}, NameCase{"ThreeDots", bytes_of("..."), true, false},
        NameCase{"Empty", bytes_of(""), false, false}, NameCase{"Dot", bytes_of("."), false, false},
        NameCase{"DotDot", bytes_of(".."), false, false}, NameCase{"ParentPath", bytes_of("../x"), false, false},
        NameCase{"AbsolutePath", bytes_of("/etc/passwd"), false, false},
        NameCase{"TrailingSlash", bytes_of("x/"), false, false}, NameCase{"Backslash", bytes_of("..\\x"), true, false},
        NameCase{"DriveColon", bytes_of("C:x"), true, false},
        NameCase{"StreamColon", bytes_of("x:stream"), true, false}, NameCase{"Star", bytes_of("x*"), true, false},
        NameCase{"Question", bytes_of("x?"), true, false}, NameCase{"Quote", bytes_of("x\"y"), true, false},
        NameCase{"Angles", bytes_of("<x>"), true, false}, NameCase{"Bar", bytes_of("x|y"), true, false},
        NameCase{"Nul", bytes_of("NUL"), true, false},
        NameCase{"NulLowerWithExtension", bytes_of("nul.txt"), true, false},
        NameCase{"NulBlankBeforeExtension", bytes_of("Nul .txt"), true, false},
        NameCase{"Con", bytes_of("con"), true, false}, NameCase{"Prn", bytes_of("PRN.uue"), true, false},
        NameCase{"Aux", bytes_of("aux"), true, false}, NameCase{"Com1", bytes_of("COM1"), true, false},
        NameCase{"Lpt9", bytes_of("lpt9.bin"), true, false}, NameCase{"Conout", bytes_of("CONOUT$"), true, false},
        NameCase{"Com0IsAName", bytes_of("COM0"), true, true}, NameCase{"Com10IsAName", bytes_of("COM10"), true, true},
        NameCase{"NulInAName", bytes_of("NULL"), true, true},
        NameCase{"ConsoleInAName", bytes_of("console.log"), true, true},
        NameCase{"TrailingDot", bytes_of("x."), true, false}, NameCase{"TrailingBlank", bytes_of("x "), true, false},
        NameCase{"LineFeed", bytes_of("x\ny"), false, false}, NameCase{"Tab", bytes_of("x\ty"), false, false},
        NameCase{"Escape", bytes_of("\x1b[2Jx"), false, false}, NameCase{"Delete", bytes_of("x\x7f"), false, false},
        NameCase{"Nul0", Bytes{'x', 0, 'y'}, false, false}, NameCase{"HighByte", Bytes{'x', 0x80}, true, true}),
    CaseName());

TEST(DecodedPermissions, KeepOnlyThePermissionBits)
{
    EXPECT_EQ(decoded_permissions(0644), 0644U);
    EXPECT_EQ(decoded_permissions(0777), 0777U);
    // The set-user-ID, set-group-ID and sticky bits go, one at a time and then together: 04755 &
    // 0777 is 0755.
    EXPECT_EQ(decoded_permissions(04755), 0755U);
    EXPECT_EQ(decoded_permissions(02755), 0755U);
    EXPECT_EQ(decoded_permissions(01777), 0777U);
    EXPECT_EQ(decoded_permissions(07777), 0777U);
    // A mode as stat tells it for a regular file, its type in the bits above the permissions.
    EXPECT_EQ(decoded_permissions(0100644), 0644U);
    EXPECT_EQ(decoded_permissions(0), 0U);
}

}  // namespace
}  // namespace quorvel::testing
