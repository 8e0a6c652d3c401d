/*
 * Parses an edit mask into a list of positions, lays a value over them and renders the result.
 * SetaMascara has to run before SetText, because it builds posicoes_ and a new mask discards the
 * values laid before. SetText changes only the input positions, and DisplayText reads the same
 * list without altering it.
 */
#include "modules/parts/module/uEditadoPeca.h"

#include <QStringList>

void TEditadoPeca::SetaMascara(const QString& Msk) {
    posicoes_.clear();
    const QStringList campos = Msk.split(QLatin1Char(';'));
    branco_ = campos.size() > 2 && !campos[2].isEmpty() ? campos[2][0] : QLatin1Char('_');
    const QString mascara = campos.value(0);
    TCaixa caixa = TCaixa::Nenhuma;
    for (qsizetype i = 0; i < mascara.size(); ++i) {
        const QChar c = mascara[i];
        TPosicao posicao;
        // Tested ahead of the single signs: read one by one, "<>" would switch to lower case and
        // then leave upper case on.
        if (c == QLatin1Char('<') && i + 1 < mascara.size() && mascara[i + 1] == QLatin1Char('>')) {
            caixa = TCaixa::Nenhuma;
            ++i;
            continue;
        }
        if (c == QLatin1Char('>')) {
            caixa = TCaixa::Maiuscula;
            continue;
        }
        if (c == QLatin1Char('<')) {
            caixa = TCaixa::Minuscula;
            continue;
        }
        if (c == QLatin1Char('!')) {
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < mascara.size()) {
            posicao.Literal = mascara[++i];
        } else if (c == QLatin1Char('_')) {
            posicao.Literal = QLatin1Char(' ');
        } else if (QStringLiteral("09#LlAaCc").contains(c)) {
            posicao.Entrada = true;
            posicao.Classe = c;
            posicao.Caixa = caixa;
        } else {
            posicao.Literal = c;
        }
        posicoes_.push_back(posicao);
    }
}

bool TEditadoPeca::Aceita(QChar classe, QChar c) {
    switch (classe.toLatin1()) {
        case '0':
        case '9':
            return c.isDigit();
        case '#':
            return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
        case 'L':
        case 'l':
            return c.isLetter();
        case 'A':
        case 'a':
            return c.isLetterOrNumber();
        default:
            return true;
    }
}

void TEditadoPeca::SetText(const QString& valor) {
    qsizetype proximo = 0;
    bool parado = false;
    for (TPosicao& posicao : posicoes_) {
        if (!posicao.Entrada) {
            continue;
        }
        // Emptied even after the filling has stopped, so nothing of an earlier value remains. Mask
        // "00/00" with value "12A4" fills 1 and 2, stops at A and shows "12/__".
        posicao.Valor = QChar();
        if (parado || proximo >= valor.size()) {
            continue;
        }
        QChar c = valor[proximo];
        // The class is checked on the character as given; the case conversion comes after it.
        if (!Aceita(posicao.Classe, c)) {
            parado = true;
            continue;
        }
        ++proximo;
        if (posicao.Caixa == TCaixa::Maiuscula) {
            c = c.toUpper();
        } else if (posicao.Caixa == TCaixa::Minuscula) {
            c = c.toLower();
        }
        posicao.Valor = c;
    }
}

QString TEditadoPeca::DisplayText() const {
    QString texto;
    for (const TPosicao& posicao : posicoes_) {
        if (!posicao.Entrada) {
            texto.append(posicao.Literal);
        } else {
            // A null Valor marks an unfilled position, so a typed space still counts as filled.
            texto.append(posicao.Valor.isNull() ? branco_ : posicao.Valor);
        }
    }
    return texto;
}
