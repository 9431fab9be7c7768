#pragma once

#include <QObject>

#include "model/catalogue.h"
#include "panels/live_tune.h"

class QLabel;
class QWidget;

namespace corvane {

class ValueTextBox;

// A single value box (Text3, Text4, Text5) with its caption label: three
// characters, 0..255, stored in its byte when the box is committed (on leaving
// it or from the pending-edit commit). Nothing is sent.
class ValueBox : public QObject {
public:
    ValueBox(const ValueBoxSpec& row, const PanelContext& context, QWidget* panel);

    const ValueBoxSpec& row() const { return m_spec; }
    ValueTextBox* textBox() const { return m_text; }
    QLabel* caption() const { return m_caption; }  // Label5 or Label6 element

    void commit();
    // The panel refresh: the byte as decimal digits.
    void showValue();

private:
    const ValueBoxSpec& m_spec;
    PanelContext m_context;
    QLabel* m_caption;
    ValueTextBox* m_text;
};

}  // namespace corvane
