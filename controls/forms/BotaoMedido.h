#pragma once
// Check boxes, radio buttons and push buttons that measure their caption once per process. A form built for
// every file measures the same captions again and again, and shaping a text costs more than the rest of the
// control: the size is kept per kind, style, screen resolution, font and caption.

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

class TCaixaMedida : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    QSize sizeHint() const override;
};

class TOpcaoMedida : public QRadioButton {
public:
    using QRadioButton::QRadioButton;
    QSize sizeHint() const override;
};

// Without an icon or a menu, outside a button box.
class TBotaoMedido : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;
};
