// Whole benchmark runs with a scripted counter, captured output and fast stand-in sorts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_fakes.h"
#include "captured_streams.h"
#include "driver.h"
#include "results_table.h"
#include "texts.h"

namespace {

// The counter of the golden run: 3579545 counts per second, so that no time is a round number;
// insert grows with the square of the data count and replace linearly, as in a real run, and the
// totals stay well apart from the early-stop threshold.
int64_t golden_ticks(uint32_t row, bool replace, uint32_t run) {
    const int64_t r = row + 1;
    return replace ? r * 143000 + run * 10477 : r * r * 43000 + run * 7919;
}
constexpr int64_t kGoldenFrequency = 3579545;

std::string golden_path() {
    return std::string(SORTBENCH_TEST_DATA_DIR) + "/full_run.golden.txt";
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

std::string table_row_prefix(uint32_t data_count) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, " %7u  ", data_count);
    return prefix;
}

class BenchRun : public CapturedStreams {
protected:
    BenchEnvironment environment(fakes::RunTicks ticks, int64_t frequency) {
        return fakes::fresh_environment(out_, err_, ticks, frequency);
    }
    std::string output() { return fakes::contents_of(out_); }
    std::string errors() { return fakes::contents_of(err_); }
};

// The full ten-count run, byte for byte. Set SORTBENCH_UPDATE_GOLDEN=1 to rewrite the file after a
// deliberate change of the output, and review the difference.
TEST_F(BenchRun, FullRunMatchesGoldenOutput) {
    const int status = run_benchmark(environment(golden_ticks, kGoldenFrequency));
    const std::string printed = output();
    if (std::getenv("SORTBENCH_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden_path(), std::ios::binary) << printed;
    }
    const std::string golden = read_file(golden_path());
    ASSERT_FALSE(golden.empty()) << golden_path();
    EXPECT_EQ(printed, golden);
    EXPECT_EQ(status, kAllChecksPassed);
    EXPECT_TRUE(fakes::boxes.empty());
    EXPECT_EQ(errors(), "");
    EXPECT_EQ(fakes::counter_reads, 10u * 6u * 2u);
    EXPECT_TRUE(fakes::live_blocks.empty());
    EXPECT_EQ(fakes::allocations, 40u);
    EXPECT_EQ(fakes::bad_releases, 0u);
}

struct FailingSortCase {
    const char* name;
    bool insert_fails;
    const char* failure_text;
};

class FailingCheck : public BenchRun, public ::testing::WithParamInterface<FailingSortCase> {};

// A failed check shows a box right after that run's time and changes nothing else: the time still
// counts in the total (the output stays the golden one), every run and data count proceeds, and the
// exit status says a check failed.
TEST_P(FailingCheck, ShowsBoxAfterItsTimeAndRunGoesOn) {
    BenchEnvironment env = environment(golden_ticks, kGoldenFrequency);
    if (GetParam().insert_fails) {
        env.insert = fakes::leave_unsorted;
    } else {
        env.replace = fakes::leave_range_unsorted;
    }
    const int status = run_benchmark(env);

    EXPECT_EQ(status, kCheckFailed);
    EXPECT_EQ(output(), read_file(golden_path()));
    ASSERT_EQ(fakes::boxes.size(), 30u);
    const char* heading = GetParam().insert_fails ? kInsertHeading : kReplaceHeading;
    for (size_t b = 0; b < fakes::boxes.size(); ++b) {
        const fakes::Box& box = fakes::boxes[b];
        EXPECT_STREQ(box.text.c_str(), GetParam().failure_text);
        EXPECT_EQ(box.caption, "info");
        // Shown after the (b % 3 + 1)-th time of its trial and before anything else.
        const std::string trial = box.output_before.substr(box.output_before.rfind(heading));
        const std::string times = trial.substr(std::string(heading).size());
        EXPECT_EQ(count_of(times, " "), b % 3 + 1) << "box " << b << ": " << times;
        EXPECT_EQ(times.find('\n'), std::string::npos) << "box " << b;
        EXPECT_EQ(count_of(box.output_before, kInsertHeading), b / 3 + 1) << "box " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(EitherSort, FailingCheck,
                         ::testing::Values(FailingSortCase{"Insert", true, kInsertFailed},
                                           FailingSortCase{"Replace", false, kReplaceFailed}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Early stop and verdict cases: per-run times in microseconds at a counter of 1 MHz, by row.
struct StandingCase {
    const char* name;
    int64_t insert_us[10];
    int64_t replace_us[10];
    uint32_t rows_expected;  // data counts run before the end
    const char* last_lines;  // what follows the last table
};

const StandingCase* current_case = nullptr;

int64_t case_ticks(uint32_t row, bool replace, uint32_t) {
    return replace ? current_case->replace_us[row] : current_case->insert_us[row];
}

constexpr int64_t k5000ms = 5000000;
const std::string kStopInsertFaster = std::string(kBigDifference) + kInsertFaster;
const std::string kStopReplaceFaster = std::string(kBigDifference) + kReplaceFaster;

const StandingCase kStandingCases[] = {
    {"InsertSlowerStopsAtFirstCount", {k5000ms + 1}, {0}, 1, kStopReplaceFaster.c_str()},
    {"ReplaceSlowerStopsAtFifthCount",
     {0, 0, 0, 0, 0},
     {k5000ms, k5000ms, k5000ms, k5000ms, k5000ms + 1},
     5,
     kStopInsertFaster.c_str()},
    {"StopAtTenthCountHasNoVerdict",
     {0, 0, 0, 0, 0, 0, 0, 0, 0, k5000ms + 1},
     {},
     10,
     kStopReplaceFaster.c_str()},
    {"ExactlyFifteenSecondsInsertSlowerGoesOn",
     {k5000ms, k5000ms, k5000ms, k5000ms, k5000ms, k5000ms, k5000ms, k5000ms, k5000ms, k5000ms},
     {},
     10,
     kReplaceFaster},
    {"ExactlyFifteenSecondsReplaceSlowerGoesOn",
     {},
     {k5000ms, k5000ms, k5000ms, k5000ms, k5000ms, k5000ms, k5000ms, k5000ms, k5000ms, k5000ms},
     10,
     kInsertFaster},
    {"EqualTotalsFavourReplace",
     {7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
     {7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
     10,
     kReplaceFaster},
    {"VerdictLooksAtTenthCountOnly",
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 900},
     {900, 900, 900, 900, 900, 900, 900, 900, 900, 1},
     10,
     kReplaceFaster},
    {"SlowerReplaceAtTenthCountNamesInsert",
     {900, 900, 900, 900, 900, 900, 900, 900, 900, 1},
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 900},
     10,
     kInsertFaster},
};

class EndOfRun : public BenchRun, public ::testing::WithParamInterface<StandingCase> {};

TEST_P(EndOfRun, EndsAfterExpectedCountWithExpectedLines) {
    current_case = &GetParam();
    const int status = run_benchmark(environment(case_ticks, 1000000));
    const std::string printed = output();

    EXPECT_EQ(status, kAllChecksPassed);
    const uint32_t rows = GetParam().rows_expected;
    EXPECT_EQ(count_of(printed, kInsertHeading), rows);
    EXPECT_EQ(count_of(printed, kTableHeader), rows);
    EXPECT_EQ(fakes::allocations, 4 * rows);
    // The last table has all rows so far, and the end lines follow it directly.
    const std::string last_table = printed.substr(printed.rfind(kTableHeader));
    EXPECT_EQ(count_of(last_table, "\n"), 1 + rows + count_of(GetParam().last_lines, "\n"));
    const std::string last_row_and_end =
        last_table.substr(last_table.find(table_row_prefix(rows * 10000)));
    EXPECT_EQ(last_row_and_end.substr(last_row_and_end.find('\n') + 1), GetParam().last_lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndOfRun, ::testing::ValuesIn(kStandingCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// An allocation that fails ends the run at once with a report and status 2, after releasing what
// that data count had obtained; what earlier data counts printed stays.
TEST_F(BenchRun, FailedAllocationStopsWithStatusTwo) {
    struct Case {
        uint32_t failing_allocation;
        size_t counts_completed;
        const char* report;
    };
    const Case cases[] = {
        {1, 0, "sortbench: out of memory: cannot allocate 40000 bytes for 10000 records\n"},
        {7, 1, "sortbench: out of memory: cannot allocate 80000 bytes for 20000 records\n"},
        {40, 9, "sortbench: out of memory: cannot allocate 400000 bytes for 100000 records\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing_allocation);
        std::fclose(out_);
        std::fclose(err_);
        SetUp();
        BenchEnvironment env = environment(golden_ticks, kGoldenFrequency);
        fakes::fail_allocation_number = c.failing_allocation;
        EXPECT_EQ(run_benchmark(env), kOutOfMemory);
        EXPECT_EQ(errors(), c.report);
        const std::string printed = output();
        EXPECT_EQ(count_of(printed, kInsertHeading), c.counts_completed);
        EXPECT_EQ(count_of(printed, kTableHeader), c.counts_completed);
        EXPECT_EQ(printed, read_file(golden_path()).substr(0, printed.size()));
        EXPECT_TRUE(fakes::live_blocks.empty());
        EXPECT_EQ(fakes::bad_releases, 0u);
    }
}

// Output that cannot be written (a full device) must not end in success. Buffered and unbuffered
// output both; a failed check still takes precedence in the status.
TEST(WriteFailure, FullDeviceEndsWithStatusThreeAfterTheRun) {
    for (const bool buffered : {true, false}) {
        for (const bool check_fails : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << "buffered " << buffered << ", check fails " << check_fails);
            std::FILE* full = std::fopen("/dev/full", "w");
            if (full == nullptr) {
                GTEST_SKIP() << "no /dev/full here";
            }
            std::setvbuf(full, nullptr, buffered ? _IOFBF : _IONBF, BUFSIZ);
            std::FILE* err = std::tmpfile();
            ASSERT_NE(err, nullptr);
            BenchEnvironment env =
                fakes::fresh_environment(full, err, golden_ticks, kGoldenFrequency);
            env.message_box = [](const char*, const char*) {};
            if (check_fails) {
                env.replace = fakes::leave_range_unsorted;
            }
            const int status = run_benchmark(env);
            EXPECT_EQ(status, check_fails ? kCheckFailed : kWriteFailed);
            EXPECT_EQ(
                fakes::contents_of(err),
                "sortbench: standard output could not be written; the results are incomplete\n");
            EXPECT_EQ(fakes::counter_reads, 10u * 6u * 2u) << "the run goes on to its end";
            std::fclose(full);
            std::fclose(err);
        }
    }
}

// The averages are worked out in extended precision; these totals print differently in double.
//
// Two other forms no input can tell from the right one (the total times extended_one_third() in
// extended precision): the total divided by 3, in extended precision or in double. Three times
// that third is 1 + 2^-65, so for a total x the product is x/3 (1 + 2^-65). If x/3 is exactly a
// midpoint m between two doubles (x = 3m), m 2^-65 is under half a 64-bit unit of m, the product
// rounds to m at 64 bits, and every form gives m's even neighbour. Otherwise x/3 lies at least
// 1/24 of x's unit in the last place from every such midpoint, far more than a rounding to 64 bits
// moves it, so the product and the quotient, rounded to 64 bits and then to double, both give x/3
// rounded once to double. Only the double nearest one third, as factor, shows.
TEST(ResultsTable, PrintsAveragesOfTotalsInExtendedPrecision) {
    data_counts[0] = 10000;
    data_counts[1] = 20000;
    insert_total_ms[0] = 155973252.75300825;
    replace_total_ms[0] = 0.0;
    insert_total_ms[1] = 3.0;
    replace_total_ms[1] = 464664084.61830735;
    rows_done = 2;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    print_results(out);
    const std::string printed = fakes::contents_of(out);
    std::fclose(out);
    EXPECT_EQ(printed,
              "data count insert        | replace\n"
              "   10000  51991084.25100275     0.00000000\n"
              "   20000      1.00000000 154888028.20610246\n");
    // In double the same products end ...274 and ...243.
    char in_double[32];
    std::snprintf(in_double, sizeof in_double, "%.8f", 155973252.75300825 * (1.0 / 3));
    EXPECT_STREQ(in_double, "51991084.25100274");
}

TEST(ResultsTable, NoRowsDonePrintsHeaderOnly) {
    rows_done = 0;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    print_results(out);
    EXPECT_EQ(fakes::contents_of(out), kTableHeader);
    std::fclose(out);
}

}  // namespace
