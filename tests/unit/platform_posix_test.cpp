// The POSIX platform layer, exercised in child processes whose standard streams are pipes or a
// pseudo-terminal, so that redirection and terminals are both real.
#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform.h"
#include "texts.h"

namespace {

const char kInsertFasterUtf8[] = "このPCでは、insertソートの方が速いです\n";
const char kReplaceFailedUtf8[] = "replaceソートに失敗しました";

struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe() {
        int fds[2];
        if (pipe(fds) == 0) {
            read_end = fds[0];
            write_end = fds[1];
        }
    }
    ~Pipe() {
        close(read_end);
        close(write_end);
    }
};

// A pseudo-terminal in raw mode (no newline translation); the parent keeps both ends open.
struct Terminal {
    int master = -1;
    int slave = -1;
    Terminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            return;
        }
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        termios mode{};
        if (slave >= 0 && tcgetattr(slave, &mode) == 0) {
            cfmakeraw(&mode);
            tcsetattr(slave, TCSANOW, &mode);
        }
    }
    ~Terminal() {
        close(master);
        close(slave);
    }
};

// Reads from fd until `wanted` bytes have come, the writers are gone, or 10 s pass without data.
std::string read_some(int fd, size_t wanted) {
    std::string got;
    while (got.size() < wanted) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) {
            break;
        }
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

// Forks a child whose stdin, stdout and stderr become the given descriptors (-1 keeps the
// parent's), with LC_ALL set as given, runs body there and exits through exit(), which flushes.
pid_t start_child(int in, int out, int err, const char* locale, const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (in >= 0) {
            dup2(in, STDIN_FILENO);
        }
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
        }
        if (err >= 0) {
            dup2(err, STDERR_FILENO);
        }
        setenv("LC_ALL", locale, 1);
        body();
        std::exit(0);
    }
    return pid;
}

// Whether the C library converts code page 932 to UTF-8, as the platform layer does for a UTF-8
// terminal. Its converters are loadable modules (gconv), which a Debian system always has but the
// cross compiler's sysroot lacks: a program run under qemu with that sysroot writes the code page
// 932 bytes instead, and the checks of the converted text are skipped there.
bool c_library_converts_cp932() {
    const iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    iconv_close(converter);
    return true;
}

constexpr char kNoConverter[] =
    "the C library has no code page 932 converter (no gconv modules, as in a cross sysroot)";

int wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlatformCounter, CountsNanosecondsOfTheMonotonicClock) {
    int64_t frequency = 0;
    ASSERT_TRUE(platform_query_frequency(&frequency));
    EXPECT_EQ(frequency, 1000000000);
    timespec before{};
    timespec after{};
    int64_t count = 0;
    clock_gettime(CLOCK_MONOTONIC, &before);
    ASSERT_TRUE(platform_query_counter(&count));
    clock_gettime(CLOCK_MONOTONIC, &after);
    EXPECT_GE(count, before.tv_sec * 1000000000LL + before.tv_nsec);
    EXPECT_LE(count, after.tv_sec * 1000000000LL + after.tv_nsec);
}

// Redirected output gets the code page 932 bytes unchanged, whatever the locale.
TEST(PlatformConsole, RedirectedOutputIsCodePage932) {
    for (const char* locale : {"C.UTF-8", "C"}) {
        Pipe out;
        const pid_t child = start_child(-1, out.write_end, -1, locale, [] {
            platform_console_setup();
            platform_print_text(kInsertFaster);
            std::printf("%f ", 1.5);
        });
        close(out.write_end);
        out.write_end = -1;
        EXPECT_EQ(read_some(out.read_end, 1000), std::string(kInsertFaster) + "1.500000 ")
            << locale;
        EXPECT_EQ(wait_for(child), 0);
    }
}

// On a terminal with a UTF-8 locale the texts read as Japanese, and each shows at once (the
// output is unbuffered: the child waits before exiting until the parent has seen it). With
// another character set the terminal gets the code page 932 bytes.
TEST(PlatformConsole, TerminalShowsTextsAtOnceInItsCharacterSet) {
    struct Case {
        const char* locale;
        std::string expected;
    };
    const Case cases[] = {{"C.UTF-8", kInsertFasterUtf8}, {"C", kInsertFaster}};
    bool skipped_utf8 = false;
    for (const Case& c : cases) {
        if (c.expected == kInsertFasterUtf8 && !c_library_converts_cp932()) {
            skipped_utf8 = true;
            continue;
        }
        Terminal terminal;
        ASSERT_GE(terminal.slave, 0) << "no pseudo-terminal";
        Pipe go;
        const int go_read = go.read_end;
        const pid_t child = start_child(-1, terminal.slave, -1, c.locale, [go_read] {
            platform_console_setup();
            platform_print_text(kInsertFaster);
            char byte;
            if (read(go_read, &byte, 1) < 0) {
                std::exit(2);
            }
        });
        EXPECT_EQ(read_some(terminal.master, c.expected.size()), c.expected) << c.locale;
        EXPECT_EQ(write(go.write_end, "g", 1), 1);
        EXPECT_EQ(wait_for(child), 0);
    }
    if (skipped_utf8) {
        GTEST_SKIP() << "UTF-8 terminal not tried: " << kNoConverter;
    }
}

// Unattended (standard input not a terminal) the box returns at once. It comes after whatever was
// printed before it, also when both streams share one file.
TEST(PlatformMessageBox, UnattendedShowsCaptionAndTextAfterEarlierOutput) {
    Pipe both;
    const int devnull = open("/dev/null", O_RDONLY);
    ASSERT_GE(devnull, 0);
    const pid_t child = start_child(devnull, both.write_end, both.write_end, "C", [] {
        platform_console_setup();
        std::printf("%f ", 2.25);
        platform_message_box(kReplaceFailed, kBoxCaption);
        std::printf("after");
    });
    close(devnull);
    close(both.write_end);
    both.write_end = -1;
    EXPECT_EQ(read_some(both.read_end, 1000),
              std::string("2.250000 \n---- info ----\n") + kReplaceFailed + "\n[OK]\nafter");
    EXPECT_EQ(wait_for(child), 0);
}

// With a terminal as standard input the box waits for Enter; on a UTF-8 terminal its text reads as
// Japanese.
TEST(PlatformMessageBox, WaitsForEnterOnTerminal) {
    if (!c_library_converts_cp932()) {
        GTEST_SKIP() << kNoConverter;
    }
    Terminal terminal;
    ASSERT_GE(terminal.slave, 0) << "no pseudo-terminal";
    const std::string box =
        std::string("\n---- info ----\n") + kReplaceFailedUtf8 + "\n[OK] press Enter\n";
    const pid_t child = start_child(terminal.slave, terminal.slave, terminal.slave, "C.UTF-8", [] {
        platform_console_setup();
        platform_message_box(kReplaceFailed, kBoxCaption);
        std::fputs("returned", stderr);
    });
    EXPECT_EQ(read_some(terminal.master, box.size()), box);
    pollfd p{terminal.master, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 300), 0) << "returned before Enter";
    EXPECT_EQ(write(terminal.master, "\n", 1), 1);
    EXPECT_EQ(read_some(terminal.master, 8), "returned");
    EXPECT_EQ(wait_for(child), 0);
}

}  // namespace
