/*
 * Stands in for real dialogs, so that a test can script the answers and check what was asked. A
 * call that needs an answer first records its question, then takes the front of its queue; a queue
 * that has run out means cancel, so no call waits for input. Tests queue answers in the order the
 * dialogs will open.
 */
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
    std::vector<QString> questionCauses;  // the likely causes shown with each question
    std::deque<bool> retryAnswers;               // empty: Cancel
    std::deque<QString> openAnswers;  // none left, or an empty path: cancelled
    std::deque<QString> saveAnswers;
    // Open and save dialogs both add here, in call order.
    QStringList filters;
    QStringList suggestedPaths;            // what each save dialog proposed
    std::vector<QString> confirmations;    // title|text|confirm of each question
    std::deque<bool> confirmAnswers;       // empty: the cancel button
    std::vector<QString> textQuestions;    // title|label|initial of each
    std::deque<std::optional<QString>> textAnswers;  // empty: cancelled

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
    bool askRetryCancelWithCauses(const QString& title, const QString& text,
                                  const QString& causes) override {
        // Only this variant adds causes, so after a plain askRetryCancel the indexes of
        // questionCauses and questions no longer match.
        questionCauses.push_back(causes);
        return askRetryCancel(title, text);
    }
    std::optional<QString> openFileName(const QString& filter) override {
        return answer(openAnswers, filter);
    }
    // The icon and the last string are not recorded, so a test cannot check them here.
    bool askConfirm(Icon, const QString& title, const QString& text, const QString& confirm,
                    const QString&) override {
        confirmations.push_back(title + "|" + text + "|" + confirm);
        if (confirmAnswers.empty()) return false;
        const bool a = confirmAnswers.front();
        confirmAnswers.pop_front();
        return a;
    }
    std::optional<QString> saveFileName(const QString& filter,
                                        const QString& suggestedPath) override {
        suggestedPaths << suggestedPath;
        return answer(saveAnswers, filter);
    }

    std::optional<QString> askText(const QString& title, const QString& label,
                                   const QString& initial) override {
        textQuestions.push_back(title + "|" + label + "|" + initial);
        if (textAnswers.empty()) return std::nullopt;
        // A queued nullopt cancels one question, while a queued empty string is returned as the
        // text entered, unlike the file dialogs' empty path.
        const auto a = textAnswers.front();
        textAnswers.pop_front();
        return a;
    }

private:
    std::optional<QString> answer(std::deque<QString>& answers, const QString& filter) {
        filters << filter;
        if (answers.empty()) return std::nullopt;
        const QString path = answers.front();
        answers.pop_front();
        // The empty path is already taken off the queue, so it cancels this dialog only: with ""
        // and "a.dat" queued, the first call cancels and the second returns "a.dat".
        if (path.isEmpty()) return std::nullopt;
        return path;
    }
};
