#pragma once

// An instrument timer driven by the test: it fires at once, or with hold set
// keeps its expiry until fire(). It notes every time it was started for.

#include <functional>
#include <vector>

#include "instrument/instrument.h"

class FakeTimer : public corvane::InstrumentTimer {
  public:
    explicit FakeTimer(bool held = false) : hold(held) {}
    bool hold;
    std::function<void()> expired;
    std::vector<int> starts;
    void start(int ms, std::function<void()> f) override {
        starts.push_back(ms);
        if (!hold) return f();
        expired = std::move(f);
    }
    void stop() override { expired = nullptr; }
    void fire() {
        auto f = std::move(expired);
        expired = nullptr;
        if (f) f();
    }
};
