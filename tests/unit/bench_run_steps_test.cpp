// Whole benchmark runs seen step by step through logging doubles: what every timed sort starts
// from, what lies between the two counter reads of a run, and that the check after each run judges
// every record of the result.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_fakes.h"
#include "captured_streams.h"
#include "driver.h"
#include "texts.h"

namespace {

using fakes::Spoil;
using fakes::Step;

constexpr uint32_t kCallsPerCount = 6;  // three insert runs, then three replace runs
constexpr uint32_t kCalls = 10 * kCallsPerCount;

// Run `call` (0-based over the whole run) takes call + 1 milliseconds at 1 MHz, so every printed
// time names its run.
int64_t ticks_naming_the_run(uint32_t row, bool replace, uint32_t run) {
    return (row * kCallsPerCount + (replace ? 3 : 0) + run + 1) * 1000;
}
constexpr int64_t kOneMegahertz = 1000000;

std::string time_of_call(uint32_t call) {
    char text[32];
    std::snprintf(text, sizeof text, kTimeFormat, static_cast<double>(call + 1));
    return text;
}

std::string where(uint32_t call) {
    return "data count " + std::to_string((call / kCallsPerCount + 1) * 10000) +
           (call % kCallsPerCount < 3 ? ", insert" : ", replace") + " run " +
           std::to_string(call % 3 + 1);
}

// Indices into fakes::steps of every counter read.
std::vector<size_t> counter_reads() {
    std::vector<size_t> reads;
    for (size_t s = 0; s < fakes::steps.size(); ++s) {
        if (fakes::steps[s].step == Step::kCounter) {
            reads.push_back(s);
        }
    }
    return reads;
}

class RunSteps : public CapturedStreams {
protected:
    void SetUp() override {
        CapturedStreams::SetUp();
        env_ = fakes::fresh_environment(out_, err_, ticks_naming_the_run, kOneMegahertz);
    }

    BenchEnvironment env_{};
};

// All six runs of every data count, the second and third of each trial included, start from a
// fresh copy of that count's generated data (tags 0 .. n-1 in order, the generated keys), so the
// insert and the replace trial sort identical input and no run sees an earlier run's result.
TEST_F(RunSteps, EverySortStartsFromAFreshCopyOfTheGeneratedData) {
    EXPECT_EQ(run_benchmark(env_), kAllChecksPassed);
    ASSERT_EQ(fakes::sort_inputs.size(), kCalls);
    for (uint32_t call = 0; call < kCalls; ++call) {
        EXPECT_EQ(fakes::sort_inputs[call], "") << where(call);
    }
}

// Between the two counter reads of every run lies that run's one sort call and nothing else: no
// frequency query, copy, check, box, allocation, release or output of any kind. Every result is
// spoilt here, so that each run also shows a box that must stay outside.
TEST_F(RunSteps, OnlyTheSortCallLiesBetweenTheCounterReads) {
    fakes::spoil = Spoil::kKeyOrder;
    fakes::spoil_call = fakes::kEveryCall;
    fakes::spoil_record = 0;
    EXPECT_EQ(run_benchmark(env_), kCheckFailed);
    EXPECT_EQ(fakes::boxes.size(), kCalls);

    const std::vector<size_t> reads = counter_reads();
    ASSERT_EQ(reads.size(), 2 * kCalls);
    for (uint32_t call = 0; call < kCalls; ++call) {
        const fakes::StepSeen& start = fakes::steps[reads[2 * call]];
        const fakes::StepSeen& end = fakes::steps[reads[2 * call + 1]];
        const Step sort = call % kCallsPerCount < 3 ? Step::kInsert : Step::kReplace;
        ASSERT_EQ(reads[2 * call + 1] - reads[2 * call], 2u) << where(call);
        EXPECT_EQ(fakes::steps[reads[2 * call] + 1].step, sort) << where(call);
        EXPECT_EQ(end.out_bytes, start.out_bytes) << where(call);
        EXPECT_EQ(end.err_bytes, start.err_bytes) << where(call);
    }
}

// Which record a stand-in sort spoils, and how, in one chosen run.
struct SpoiltResult {
    const char* name;
    uint32_t call;  // 0-based over the whole run: row * 6, + 3 for replace, + run
    enum Where { kFirst, kMiddle, kLast } record;
    Spoil how;
};

class SpoiltRecord : public RunSteps, public ::testing::WithParamInterface<SpoiltResult> {};

// A result wrong in one record only, anywhere (first, middle, last; key order or tag order), in any
// run of either sort, gets the box with that sort's text right after that run's time, and the run
// goes on to its end with exit status 1; no other run gets a box.
TEST_P(SpoiltRecord, GetsTheBoxRightAfterItsTime) {
    const SpoiltResult& c = GetParam();
    const uint32_t n = (c.call / kCallsPerCount + 1) * 10000;
    const uint32_t record = c.record == SpoiltResult::kFirst    ? 0
                            : c.record == SpoiltResult::kMiddle ? n / 2
                                                                : n - 1;
    fakes::spoil = c.how;
    fakes::spoil_call = c.call;
    fakes::spoil_record = record;
    const int status = run_benchmark(env_);

    // The stand-in spoilt exactly the one pair that the chosen record forms with its neighbour.
    EXPECT_EQ(fakes::spoilt_pairs, std::vector<uint32_t>{record + 1 < n ? record : record - 1});
    EXPECT_EQ(status, kCheckFailed);
    EXPECT_EQ(counter_reads().size(), 2 * kCalls) << "the run goes on to its end";
    ASSERT_EQ(fakes::boxes.size(), 1u);
    const fakes::Box& box = fakes::boxes[0];
    const bool insert = c.call % kCallsPerCount < 3;
    EXPECT_STREQ(box.text.c_str(), insert ? kInsertFailed : kReplaceFailed);
    EXPECT_EQ(box.caption, "info");
    // Right after the run's check, which comes right after the run's end read and its time.
    ASSERT_GE(box.step, 2u);
    EXPECT_EQ(fakes::steps[box.step - 1].step, Step::kCheck);
    const fakes::StepSeen& end_read = fakes::steps[box.step - 2];
    ASSERT_EQ(end_read.step, Step::kCounter);
    const std::vector<size_t> reads = counter_reads();
    EXPECT_EQ(reads[2 * c.call + 1], box.step - 2) << "the box follows another run";
    EXPECT_EQ(box.output_before.substr(static_cast<size_t>(end_read.out_bytes)),
              time_of_call(c.call));
}

const SpoiltResult kSpoiltResults[] = {
    {"InsertFirstKey", 0, SpoiltResult::kFirst, Spoil::kKeyOrder},
    {"InsertFirstTag", 13, SpoiltResult::kFirst, Spoil::kTagOrder},
    {"InsertMiddleKey", 26, SpoiltResult::kMiddle, Spoil::kKeyOrder},
    {"InsertMiddleTag", 30, SpoiltResult::kMiddle, Spoil::kTagOrder},
    {"InsertLastKey", 49, SpoiltResult::kLast, Spoil::kKeyOrder},
    {"InsertLastTag", 56, SpoiltResult::kLast, Spoil::kTagOrder},
    {"ReplaceFirstKey", 5, SpoiltResult::kFirst, Spoil::kKeyOrder},
    {"ReplaceFirstTag", 9, SpoiltResult::kFirst, Spoil::kTagOrder},
    {"ReplaceMiddleKey", 22, SpoiltResult::kMiddle, Spoil::kKeyOrder},
    {"ReplaceMiddleTag", 41, SpoiltResult::kMiddle, Spoil::kTagOrder},
    {"ReplaceLastKey", 45, SpoiltResult::kLast, Spoil::kKeyOrder},
    {"ReplaceLastTag", 58, SpoiltResult::kLast, Spoil::kTagOrder},
};

INSTANTIATE_TEST_SUITE_P(OneRecordAnywhere, SpoiltRecord, ::testing::ValuesIn(kSpoiltResults),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
