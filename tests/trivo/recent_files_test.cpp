// The Recent Files list: newest first, each file once, at most eight, kept
// in the EXTRAS section without touching the section's other keys.
#include "app/recent_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "scratch_folder.h"

namespace trivo {
namespace {

TEST(RecentFiles, NewestFirstEachOnceAtMostEight) {
    RecentFiles r;
    for (int i = 1; i <= 10; ++i) EXPECT_TRUE(recent_files_add(r, "/f" + std::to_string(i)));
    ASSERT_EQ(r.paths.size(), 8u);
    EXPECT_EQ(r.paths.front(), "/f10");
    EXPECT_EQ(r.paths.back(), "/f3");
    // Opened again: it moves to the front, the list keeps its length.
    EXPECT_TRUE(recent_files_add(r, "/f5"));
    EXPECT_EQ(r.paths.size(), 8u);
    EXPECT_EQ(r.paths[0], "/f5");
    EXPECT_EQ(std::count(r.paths.begin(), r.paths.end(), "/f5"), 1);
    // Names the file format cannot hold are not added.
    EXPECT_FALSE(recent_files_add(r, ""));
    EXPECT_FALSE(recent_files_add(r, "/a\nb"));
    EXPECT_EQ(r.paths[0], "/f5");
}

TEST(RecentFiles, WrittenAndReadBackBesideOtherKeysAndCleared) {
    test_support::ScratchFolder dir;
    const std::string ini = dir.file("trivo.ini");
    {
        std::ofstream(ini) << "[FILES]\ncassette=a.c10\n[EXTRAS]\nrewindseconds=30\nrecent3=/old\n";
    }
    RecentFiles r;
    recent_files_add(r, "/tapes/one.cas");
    recent_files_add(r, "/progs/two.s19");
    ASSERT_TRUE(recent_files_write(ini, r));

    const RecentFiles back = recent_files_read(ini);
    EXPECT_EQ(back.paths, (std::vector<std::string>{"/progs/two.s19", "/tapes/one.cas"}));
    std::stringstream text;
    text << std::ifstream(ini).rdbuf();
    EXPECT_NE(text.str().find("cassette=a.c10"), std::string::npos);
    EXPECT_NE(text.str().find("rewindseconds=30"), std::string::npos) << "another feature's key";
    EXPECT_NE(text.str().find("recent1=/progs/two.s19"), std::string::npos);
    EXPECT_EQ(text.str().find("/old"), std::string::npos) << "the old third entry is gone";

    ASSERT_TRUE(recent_files_write(ini, RecentFiles{}));
    EXPECT_TRUE(recent_files_read(ini).paths.empty());
    // A missing file reads as an empty list; a file that cannot be
    // replaced is reported.
    EXPECT_TRUE(recent_files_read(dir.file("none.ini")).paths.empty());
    EXPECT_FALSE(recent_files_write(dir.file("no/folder/x.ini"), r));
}

}  // namespace
}  // namespace trivo
