/*
 * Checks cr::PlainFileName::IsValid on names that must stay inside one folder. Bare names,
 * including ones with blanks or digits, pass. It refuses empty and dot names, either slash, drive
 * and stream colons, a trailing dot, device names even with an extension, the catalog name in any
 * case, Download, control characters and wildcards.
 */
#include "files/PlainFileName.h"

#include <gtest/gtest.h>

namespace {

TEST(PlainFileName, AcceptsOnlyPlainNames)
{
    const std::pair<const char *, bool> cases[] = {
        {"table.html", true},
        {"Logo1.jpg", true},
        {"lobby movie v2.swf", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../secret.txt", false},
        {"..\\secret.txt", false},
        {"sub/file.js", false},
        {"sub\\file.js", false},
        {"/etc/passwd", false},
        {"C:evil.exe", false},
        {"C:\\Windows\\evil.dll", false},
        {"file.txt:stream", false},
        {"trailing.", false},
        {"CON", false},
        {"nul.txt", false},
        {"com1.js", false},
        {"filelist.xml", false},
        {"FileList.XML", false},
        {"Download", false},
        {"bad\nname", false},
        {"what?.js", false},
    };
    for (const auto &[name, valid] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(cr::PlainFileName::IsValid(QString::fromUtf8(name)), valid);
    }
}

} // namespace
