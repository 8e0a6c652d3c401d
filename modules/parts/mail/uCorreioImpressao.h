#pragma once
// The printout of one internal message: a page header with the company, the page number, the date
// and the message's sender, date, recipient and subject, the text broken into lines at the column
// width, and the user's name at the foot of each page.

#include <QString>
#include <QStringList>

class QPrinter;

struct TImpressaoCorreio {
    QString Empresa;
    QString RazaoSocial;
    QString Titulo;
    QString De;
    QString Para;
    QString Assunto;
    QString EnviadoEm;
    QString Mensagem;
    QString Usuario;
};

// Draws the message on the printer; returns the number of pages.
int ImprimeCorreio(QPrinter& impressora, const TImpressaoCorreio& dados);
