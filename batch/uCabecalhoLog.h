#pragma once
// The run log grid's column header. Qt measures every title again after each resize of a column,
// shaping its text; the log's column widens with its longest line many times a run, so the header
// keeps its measure while its titles, font and style stay.

#include <QHeaderView>
#include <QStringList>

class TCabecalhoLog : public QHeaderView {
public:
    explicit TCabecalhoLog(QWidget* parent);

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    QStringList Titulos() const;

    mutable QStringList titulos_;
    mutable QSize medida_;
};
