#pragma once
// CPF and CNPJ check digits and masks, the general mask filler and two plausibility checks.

#include <QString>

// Digits only (callers remove the mask with RetiraMascara); shorter texts are left-padded with "0".
bool ValidaCNPJ(const QString& Texto);
// The text is read as a number (0 when it is not one); "0" passes unless RejeitaZeros.
bool ValidaCPF(const QString& Texto, bool RejeitaZeros);
QString FormataCNPJ(const QString& Texto);
QString FormataCPF(const QString& Texto);
QString AplicaMascara(const QString& Valor, const QString& Mascara);
QString AplicaMascaraDireita(const QString& Valor, const QString& Mascara);
QString RetiraMascara(const QString& Texto);
bool ValidaEmail(const QString& Texto);
// 0 weak, 1 medium, 2 strong.
int ForcaSenha(const QString& Texto);
