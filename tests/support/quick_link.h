#pragma once

#include "link/link_engine.h"

// The link's waits for a test whose radio does not answer in time on purpose
// (silent, late, gone, a refused answer), or that sends only live frames,
// which await no answer: each attempt's time-out, and the close after a live
// frame, costs a fraction of the radio's, so the eight attempts before the
// question pass in well under a second. The wait for the rest of an answer
// stays as it is. A test whose radio answers a read or a write keeps the
// radio's waits: a loaded machine may take longer than these to answer.
inline constexpr corvane::LinkTimeouts kQuickLinkTimeouts{
    .replyMs = 60, .writeReplyMs = 60, .settleMs = corvane::LinkTimeouts{}.settleMs};

// The link's waits for a test that counts the attempts of a run its radio
// answers: far longer than the radio's, so that a loaded machine's late
// answer still comes within the first attempt.
inline constexpr corvane::LinkTimeouts kPatientLinkTimeouts{
    .replyMs = 5000, .writeReplyMs = 5000, .settleMs = corvane::LinkTimeouts{}.settleMs};
