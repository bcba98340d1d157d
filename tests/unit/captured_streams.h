// A test fixture for whole benchmark runs: the run's output and error streams are temporary files
// that the test reads back, opened before each test and closed after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

class CapturedStreams : public ::testing::Test {
protected:
    void SetUp() override {
        out_ = std::tmpfile();
        err_ = std::tmpfile();
        ASSERT_NE(out_, nullptr);
        ASSERT_NE(err_, nullptr);
    }
    void TearDown() override {
        std::fclose(out_);
        std::fclose(err_);
    }

    std::FILE* out_ = nullptr;
    std::FILE* err_ = nullptr;
};
