#include "SeamRegistry.h"

#include <vector>

namespace {
// Built on first use, so registrars of any source file may register during static
// initialisation, whatever the order of the files.
std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}
}  // namespace

namespace SeamRegistry {

void Register(std::function<void()> reset) {
    Resets().push_back(std::move(reset));
}

void ResetAll() {
    for (const std::function<void()>& reset : Resets())
        reset();
}

}  // namespace SeamRegistry
