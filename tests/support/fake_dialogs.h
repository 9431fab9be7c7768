#pragma once

#include <QStringList>
#include <deque>

#include "platform/dialogs.h"

// Dialogs that record what would have been shown and answer from queues.
class FakeDialogs : public corvane::Dialogs {
public:
    struct Shown {
        Icon icon;
        QString title;
        QString text;
    };
    std::vector<Shown> messages;
    std::vector<QString> questions;
    std::deque<bool> retryAnswers;               // empty: Cancel
    std::deque<std::optional<QString>> openAnswers;  // empty: cancelled
    std::deque<std::optional<QString>> saveAnswers;
    QStringList filters;

    void message(Icon icon, const QString& title, const QString& text) override {
        messages.push_back({icon, title, text});
    }
    bool askRetryCancel(const QString& title, const QString& text) override {
        questions.push_back(title + "|" + text);
        if (retryAnswers.empty()) return false;
        const bool a = retryAnswers.front();
        retryAnswers.pop_front();
        return a;
    }
    std::optional<QString> openFileName(const QString& filter) override {
        filters << filter;
        if (openAnswers.empty()) return std::nullopt;
        auto a = openAnswers.front();
        openAnswers.pop_front();
        return a;
    }
    std::optional<QString> saveFileName(const QString& filter) override {
        filters << filter;
        if (saveAnswers.empty()) return std::nullopt;
        auto a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
};
