#pragma once
// The part-code mask editor: a public code laid into a group's edit mask, without a window.
//
// Mask language (that of the masked-edit controls of the original platform):
//   "mask;save;blank" - the optional second field "0" keeps literals out of the value (the value is
//   the input characters only), the optional third gives the blank character (default "_").
//   Input positions: "0" digit, "9" digit or blank, "#" digit, sign or blank, "L" letter, "l"
//   letter or blank, "A" letter or digit, "a" letter, digit or blank, "C" any character, "c" any
//   character or blank.
//   Case: ">" upper-cases what follows, "<" lower-cases it, "<>" ends the conversion.
//   "\" makes the next character a literal; "_" stands for a blank literal; "!" (blanks trimmed at
//   the start) is accepted and has no effect on a code. Every other character is a literal.
// Laying a value: its characters fill the input positions in order (literals are not taken from
// it); a character that does not fit its position stops the filling there; characters beyond the
// last position are dropped. The displayed text is the mask's literals with the filled positions,
// unfilled positions shown by the blank character.

#include <QString>
#include <vector>

class TEditadoPeca {
public:
    void SetaMascara(const QString& Msk);
    void SetText(const QString& valor);
    // Literals and filled positions, the blank character in the unfilled ones.
    QString DisplayText() const;
    QChar Branco() const { return branco_; }

private:
    enum class TCaixa { Nenhuma, Maiuscula, Minuscula };
    struct TPosicao {
        bool Entrada = false;
        QChar Literal;
        QChar Classe;
        TCaixa Caixa = TCaixa::Nenhuma;
        QChar Valor;  // null while unfilled
    };
    static bool Aceita(QChar classe, QChar c);

    std::vector<TPosicao> posicoes_;
    QChar branco_ = QLatin1Char('_');
};
