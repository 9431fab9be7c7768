#pragma once

// Fakes of the auto-tune's surroundings: a radio whose readings follow a
// curve per group, an instrument that reads them, and a timer fired by hand
// or at once. Each can hold its next answer, so that a test steps in between.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "instrument/instrument.h"
#include "support/fake_timer.h"
#include "tune/auto_tune.h"

namespace fakes {

using namespace corvane;

struct FakeRadio : TuneRadio {
    struct Set {
        std::string group;
        int element;
        int value;
    };
    std::map<std::string, std::vector<int>> values;  // per group, by element
    std::vector<Set> sets;
    std::vector<std::string> calls;  // "begin GGL 0", "end GGL 0", "snapshot"
    bool holdSent = false;
    bool failSend = false;
    Sent pendingSent;

    int currentValue(const TuneItem& item) const override {
        return values.at(std::string(item.group->code)).at(static_cast<std::size_t>(item.element));
    }
    void setValue(const TuneItem& item, int value, Sent sent) override {
        values[std::string(item.group->code)][static_cast<std::size_t>(item.element)] = value;
        sets.push_back({std::string(item.group->code), item.element, value});
        if (!sent) return;
        if (holdSent) {
            pendingSent = std::move(sent);
            return;
        }
        sent(!failSend);
    }
    void cancelSent() override { pendingSent = nullptr; }
    void beginPoint(const TuneItem& item) override {
        calls.push_back("begin " + std::string(item.group->code) + " " + std::to_string(item.point));
    }
    void endPoint(const TuneItem& item) override {
        calls.push_back("end " + std::string(item.group->code) + " " + std::to_string(item.point));
    }
    void beforeFirstChange() override { calls.push_back("snapshot"); }
};

// Reads the fake radio: the curve of the measurement at the value set last,
// as a meter reads the point the radio transmits at.
struct FakeInstrument : Instrument {
    using Curve = std::function<double(int)>;
    FakeRadio& radio;
    std::map<Measurement, Curve> curves;
    bool isConnected = false;
    int measurements = 0;
    bool hold = false;  // keep the next measurement's `done` for the test
    Done pending;
    Measurement pendingKind = Measurement::None;
    std::optional<InstrumentError> failNext;  // the next measurement fails so
    int failAfter = -1;                       // ... after this many measurements
    std::vector<std::string> log;

    explicit FakeInstrument(FakeRadio& r) : radio(r) {}

    double valueNow(Measurement m) const { return curves.at(m)(radio.sets.back().value); }
    void connect(Done done) override {
        log.push_back("connect");
        isConnected = true;
        done({});
    }
    void setFrequency(double mhz, Done done) override {
        log.push_back("freq " + std::to_string(mhz));
        done({});
    }
    void measure(Measurement m, Done done) override {
        ++measurements;
        log.push_back("measure");
        if (failNext && (failAfter < 0 || measurements > failAfter)) {
            InstrumentResult r;
            r.error = *failNext;
            return done(r);
        }
        if (hold) {
            pending = std::move(done);
            pendingKind = m;
            return;
        }
        InstrumentResult r;
        r.value = valueNow(m);
        done(r);
    }
    // Answers the held measurement.
    void answer() {
        Done d = std::move(pending);
        pending = nullptr;
        InstrumentResult r;
        r.value = valueNow(pendingKind);
        if (d) d(r);
    }
    void cancel() override {
        log.push_back("cancel");
        pending = nullptr;
        isConnected = false;
    }
    bool connected() const override { return isConnected; }
    std::string identity() const override { return "Fake,Meter,1,1"; }
    bool canMeasure(Measurement m) const override { return curves.count(m) > 0; }
    std::string where() const override { return "fake"; }
};

using ::FakeTimer;

}  // namespace fakes
