// trivo --headless with machine states: a run saved half-way and loaded
// again ends where the run that never stopped ends; a bad state ends the
// run with the reason.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "headless_runner.h"

namespace trivo::test {
namespace {

// Reads the whole file as raw bytes into a vector; the iterator pair runs from the stream's start
// to end of stream.
std::vector<char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

TEST(HeadlessState, HalfARunSavedAndLoadedEndsLikeTheWholeRun) {
    InScratchFolder folder;
    // The reference run goes 600 frames without stopping; its RAM dump is what the split run must
    // reproduce byte for byte.
    const HeadlessResult whole = run_headless({"--frames", "600", "--ram-dump", "whole.bin"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    // The split run covers the same 600 frames as 300 saved here plus 300 after loading, so equal
    // dumps mean the state carried everything the run depends on.
    const HeadlessResult first = run_headless({"--frames", "300", "--save-state", "half.sta"});
    ASSERT_EQ(first.status, 0) << first.err;
    const HeadlessResult second =
        run_headless({"--load-state", "half.sta", "--frames", "300", "--ram-dump", "halves.bin"});
    ASSERT_EQ(second.status, 0) << second.err;
    const std::vector<char> expected = file_bytes("whole.bin");
    // Checking the size first keeps two empty or short dumps from comparing equal and passing.
    ASSERT_EQ(expected.size(), 65536u);
    EXPECT_TRUE(file_bytes("halves.bin") == expected);
}

TEST(HeadlessState, ARefusedStateEndsTheRunWithItsReason) {
    InScratchFolder folder;
    // A four-byte file that exists and can be read but is no machine state.
    std::ofstream("junk.sta") << "junk";
    // Status 1 is for a state file that cannot be read, written or accepted; status 2 is for a
    // state option left without a file name, missing or empty.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"--load-state", "junk.sta"}, 1, "trivo - Load State: The file\n junk.sta\nis not a trivo machine state."},
        {{"--load-state", "missing.sta"}, 1, "Could not read the state file\n missing.sta"},
        {{"--frames", "1", "--save-state", "no_folder/x.sta"}, 1, "cannot write machine state no_folder/x.sta"},
        {{"--load-state"}, 2, "--load-state needs a file name"},
        {{"--save-state", ""}, 2, "--save-state needs a file name"},
    };
    for (const auto& c : cases) {
        // Labels any failure with the expected message, so the failing case can be told apart in
        // the loop.
        SCOPED_TRACE(c.says);
        const HeadlessResult r = run_headless(c.args);
        EXPECT_EQ(r.status, c.status);
        // Only a substring is looked for, so other text around the message does not fail the case.
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace trivo::test
