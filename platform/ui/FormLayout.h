#pragma once
// The layout of the small forms of both applications: labelled rows over a row of buttons at the
// right.
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace platform::ui {

inline void layOutForm(QWidget* window, std::initializer_list<std::pair<QString, QWidget*>> rows,
                       std::initializer_list<QPushButton*> buttons)
{
    auto* form = new QFormLayout;
    for (const auto& [label, field] : rows)
        form->addRow(label, field);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    for (QPushButton* b : buttons)
        buttonRow->addWidget(b);
    auto* layout = new QVBoxLayout(window);
    layout->addLayout(form);
    layout->addLayout(buttonRow);
}

} // namespace platform::ui
