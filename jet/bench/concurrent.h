// Other programs on the same file while a benchmark runs: each one a
// forked process that repeats a step until told to stop, then reports how
// many steps it made.
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace jet::bench {

class Beside {
public:
    // Starts `count` processes, each calling setup() once and then step()
    // until stop().
    Beside(int count, const std::function<std::function<void()>()> &setup)
    {
        for (int i = 0; i < count; ++i) {
            int stop[2], result[2];
            if (::pipe(stop) != 0 || ::pipe(result) != 0) return;
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(stop[1]);
                ::close(result[0]);
                for (int fd : parentEnds())  // or the others would never see their stop
                    ::close(fd);
                std::uint64_t steps = 0;
                try {
                    auto step = setup();
                    pollfd p{stop[0], POLLIN, 0};
                    while (::poll(&p, 1, 0) == 0) {
                        step();
                        ++steps;
                    }
                } catch (...) {
                    steps = 0;
                }
                (void)!::write(result[1], &steps, sizeof steps);
                ::_exit(0);
            }
            ::close(stop[0]);
            ::close(result[1]);
            children_.push_back({pid, stop[1], result[0]});
            parentEnds().push_back(stop[1]);
            parentEnds().push_back(result[0]);
        }
    }
    ~Beside() { stop(); }

    // Stops them all; returns the steps each made (0 for one that failed).
    std::vector<std::uint64_t> stop()
    {
        std::vector<std::uint64_t> out;
        for (auto &c : children_) {
            auto &ends = parentEnds();
            ends.erase(std::remove_if(ends.begin(), ends.end(), [&](int fd) { return fd == c.stop || fd == c.result; }),
                       ends.end());
            ::close(c.stop);
            std::uint64_t steps = 0;
            if (::read(c.result, &steps, sizeof steps) != static_cast<ssize_t>(sizeof steps)) steps = 0;
            ::close(c.result);
            ::waitpid(c.pid, nullptr, 0);
            out.push_back(steps);
        }
        children_.clear();
        return out;
    }

private:
    // The parent's ends of every running child's pipes (all instances).
    static std::vector<int> &parentEnds()
    {
        static std::vector<int> fds;
        return fds;
    }
    struct Child {
        pid_t pid;
        int stop, result;
    };
    std::vector<Child> children_;
};

} // namespace jet::bench
