// A program that never ends, for the checks of how a hung test is stopped:
//   hang_child block     waits forever without using a processor;
//   hang_child spin N    keeps N threads busy forever.
// It prints "ready" once it hangs, so a caller knows the hang has begun.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "block") == 0) {
        std::puts("ready");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    if (argc >= 3 && std::strcmp(argv[1], "spin") == 0) {
        const int threads = std::atoi(argv[2]);
        std::vector<std::thread> spinners;
        for (int i = 0; i < threads; ++i)
            spinners.emplace_back([] {
                volatile unsigned long turns = 0;
                for (;;)
                    turns = turns + 1;
            });
        std::puts("ready");
        std::fflush(stdout);
        for (auto& t : spinners)
            t.join();
    }
    std::fprintf(stderr, "usage: hang_child block | hang_child spin THREADS\n");
    return 2;
}
