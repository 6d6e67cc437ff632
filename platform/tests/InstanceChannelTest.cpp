// One window per user: the hand-over between a later start and the running program, in-process,
// with the running side's main loop run by the test.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "platform/InstanceChannel.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Files = std::vector<std::string>;

// Runs the main loop until condition() or the time is up.
template <typename Condition>
bool RunUntil(Condition condition, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

void RunFor(std::chrono::milliseconds time)
{
    RunUntil([] { return false; }, time);
}

// A private runtime folder of the test's own.
struct InstanceChannel : testing::Test {
    std::string root;
    std::string runtime;

    InstanceChannel()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "instance-test-XXXXXX").string();
        root = ::mkdtemp(pattern.data()) ? pattern : std::string();
        runtime = root + "/run";
        ::mkdir(runtime.c_str(), 0700);
    }
    ~InstanceChannel() override { std::filesystem::remove_all(root); }

    std::string SocketPath() const { return runtime + "/kestova.socket"; }

    // Connects as a later start does, without the channel's client side.
    int Connect() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, SocketPath().c_str());
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << std::strerror(errno);
        return fd;
    }
};

std::string Request(const std::string& payload)
{
    std::string bytes(4, '\0');
    for (size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>(payload.size() >> (8 * i));
    }
    return bytes + payload;
}

// True once the running side closed its end (the read gives the end of the stream or an error).
bool ClosedByPeer(int fd, std::chrono::milliseconds timeout)
{
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(timeout.count())) <= 0) {
        return false;
    }
    char byte = 0;
    ssize_t n;
    while ((n = ::recv(fd, &byte, 1, MSG_DONTWAIT)) == 1) {
    }
    return n == 0 || (n < 0 && errno != EAGAIN);
}

TEST_F(InstanceChannel, LaterStartHandsItsFilesToTheFirstEvenOverAStaleSocket)
{
    // A socket file left behind by a program that crashed.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (runtime + "/belvane.socket").c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);

    CInstanceChannel first("belvane", runtime);
    ASSERT_FALSE(first.HandOver({})) << "nobody runs yet";
    std::vector<Files> received;
    ASSERT_TRUE(first.Listen([&](const Files& files) { received.push_back(files); }));

    const Files files = {"/a b/p.ev", "/c/Профиль.ev"};
    bool bTaken = false;
    std::thread second([&] { bTaken = CInstanceChannel("belvane", runtime).HandOver(files); });
    EXPECT_TRUE(RunUntil([&] { return !received.empty(); }, 10s));
    second.join();
    EXPECT_TRUE(bTaken);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], files);

    // Each program has a channel of its own.
    CInstanceChannel other("kestova", runtime);
    EXPECT_FALSE(other.HandOver({"/x.evc"})) << "no kestova runs";
}

TEST_F(InstanceChannel, AFolderOthersCanEnterIsNotUsed)
{
    const char* const old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    ::chmod(runtime.c_str(), 0755);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(InstanceFolder("belvane"), "");
    ::chmod(runtime.c_str(), 0700);
    EXPECT_EQ(InstanceFolder("belvane"), runtime);
    if (old) {
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

// The running program stopped (its main loop does not run) while a later start waits: the later
// start gives up and opens its files itself, and the running one, once it runs again, must not
// open them too. A later start after that is served as usual.
TEST_F(InstanceChannel, ARequestTheLaterStartGaveUpOnIsNotActedOn)
{
    CInstanceChannel first("kestova", runtime);
    ASSERT_FALSE(first.HandOver({}));
    std::vector<Files> received;
    ASSERT_TRUE(first.Listen([&](const Files& files) { received.push_back(files); }));

    CInstanceChannel second("kestova", runtime);
    second.SetAnswerTime(300ms);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(second.HandOver({"/given/up.evc"})) << "nobody answered in time";
    EXPECT_NE(testing::internal::GetCapturedStderr().find("kestova: the running kestova did not answer"),
              std::string::npos);

    RunFor(2500ms);  // past the running side's own bound for a request
    EXPECT_TRUE(received.empty()) << received[0][0];

    bool bTaken = false;
    std::thread third([&] { bTaken = CInstanceChannel("kestova", runtime).HandOver({"/later.evc"}); });
    EXPECT_TRUE(RunUntil([&] { return !received.empty(); }, 10s));
    third.join();
    EXPECT_TRUE(bTaken);
    EXPECT_EQ(received, std::vector<Files>{{"/later.evc"}});
}

// A request that comes a byte at a time never holds the main loop: it runs on, and the request
// is given up after one bound for the whole of it.
TEST_F(InstanceChannel, ASlowRequestDoesNotHoldTheMainLoop)
{
    CInstanceChannel first("kestova", runtime);
    ASSERT_FALSE(first.HandOver({}));
    std::vector<Files> received;
    ASSERT_TRUE(first.Listen([&](const Files& files) { received.push_back(files); }));

    const int fd = Connect();
    bool bClosed = false;
    std::thread slow([&] {
        const std::string request = Request(std::string("/slow.evc") + '\0');
        for (const char byte : request) {
            if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) {
                break;
            }
            if (ClosedByPeer(fd, 1500ms)) {
                bClosed = true;
                break;
            }
        }
    });
    // The longest the loop is held by any one pass, while the request dribbles in.
    Clock::duration longest{};
    const auto end = Clock::now() + 4s;
    while (Clock::now() < end) {
        const auto start = Clock::now();
        g_main_context_iteration(nullptr, FALSE);
        longest = std::max(longest, Clock::now() - start);
        std::this_thread::sleep_for(5ms);
    }
    slow.join();
    ::close(fd);
    EXPECT_LT(longest, 500ms) << "a pass of the main loop waited for the slow request";
    EXPECT_TRUE(bClosed) << "the request was given up";
    EXPECT_TRUE(received.empty());
}

// Requests that are not a whole, confirmed request are dropped; the channel serves the next.
TEST_F(InstanceChannel, BrokenRequestsAreDropped)
{
    CInstanceChannel first("kestova", runtime);
    ASSERT_FALSE(first.HandOver({}));
    std::vector<Files> received;
    ASSERT_TRUE(first.Listen([&](const Files& files) { received.push_back(files); }));

    const struct {
        const char* name;
        std::string bytes;
        bool bConfirm;
    } cases[] = {
        {"a length above the bound", Request("").substr(0, 3) + '\x01', false},
        {"more bytes than the length says", Request("/a.evc") + "!!", false},
        {"the end before the request is whole", Request("/a.evc").substr(0, 6), false},
        {"no confirmation after the answer", Request(std::string("/a.evc") + '\0'), false},
        {"something else than the confirmation", Request(std::string("/a.evc") + '\0'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = Connect();
        ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.bytes.size()));
        if (c.bConfirm) {
            char answer = 0;
            EXPECT_TRUE(RunUntil([&] { return ::recv(fd, &answer, 1, MSG_DONTWAIT) == 1; }, 5s));
            ::send(fd, "n", 1, MSG_NOSIGNAL);
        } else {
            ::shutdown(fd, SHUT_WR);
        }
        RunFor(300ms);
        ::close(fd);
        RunFor(100ms);
        EXPECT_TRUE(received.empty());
    }
    bool bTaken = false;
    std::thread later([&] { bTaken = CInstanceChannel("kestova", runtime).HandOver({"/b.evc"}); });
    EXPECT_TRUE(RunUntil([&] { return !received.empty(); }, 10s));
    later.join();
    EXPECT_TRUE(bTaken);
}

// Whatever lies where the socket goes is replaced when that loses nothing; otherwise the
// running program says once, on stderr, why later starts cannot reach it.
TEST_F(InstanceChannel, WhatLiesAtTheSocketsPlaceIsReplacedOrNamed)
{
    const struct {
        const char* name;
        void (*make)(const std::string& path);
        bool bReplaced;
        const char* said;
    } cases[] = {
        {"an empty folder", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, true, ""},
        {"an empty file", [](const std::string& p) { std::ofstream{p}; }, true, ""},
        {"a symbolic link", [](const std::string& p) { ::symlink("/nowhere", p.c_str()); }, true, ""},
        {"a folder with a file in it",
         [](const std::string& p) {
             ::mkdir(p.c_str(), 0700);
             std::ofstream{p + "/keep"} << "x";
         },
         false, "is a folder that is not empty; remove it and start again"},
        {"a file with something in it", [](const std::string& p) { std::ofstream{p} << "notes"; }, false,
         "is a file that is not empty; remove it and start again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(SocketPath());
        {
            CInstanceChannel first("kestova", runtime);
            ASSERT_FALSE(first.HandOver({}));
            std::vector<Files> received;
            testing::internal::CaptureStderr();
            EXPECT_EQ(first.Listen([&](const Files& files) { received.push_back(files); }), c.bReplaced);
            const std::string said = testing::internal::GetCapturedStderr();
            if (c.bReplaced) {
                EXPECT_EQ(said, "");
                bool bTaken = false;
                std::thread later([&] { bTaken = CInstanceChannel("kestova", runtime).HandOver({"/c.evc"}); });
                EXPECT_TRUE(RunUntil([&] { return !received.empty(); }, 10s));
                later.join();
                EXPECT_TRUE(bTaken);
            } else {
                EXPECT_EQ(said, "kestova: later starts cannot hand their files to this window: " + SocketPath() +
                                    " " + c.said + "\n");
            }
        }
        std::filesystem::remove_all(SocketPath());
    }
}

}  // namespace
