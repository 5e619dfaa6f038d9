// A process that counts internal errors the way every reporter does, for the test of reporters
// counting at the same time: internal_error_writer <code> <system error> <threads> <times>.
#include <cstdlib>
#include <thread>
#include <vector>

#include "VeskErrorHandler/core/InternalErrors.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        return 2;
    }
    const int code = std::atoi(argv[1]);
    const auto systemError = static_cast<uint32_t>(std::atoi(argv[2]));
    const int times = std::atoi(argv[4]);
    std::vector<std::thread> threads;
    for (int i = std::atoi(argv[3]); i > 0; --i) {
        threads.emplace_back([=] {
            for (int n = 0; n < times; ++n) {
                ZEL::ReportInternalError(code, systemError);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return 0;
}
