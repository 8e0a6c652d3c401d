// Personal data masked before it is shown or sent outside the dealer, by the rules some
// automakers set for their brands under the data-protection law.

#include <QRegularExpression>

#include "core/context/uAplicacao.h"
#include "modules/general/functions/udmFuncoesGerais.h"

namespace {

// Masks personal data according to the brand in use. RegrasDaMarca reduces the brand to one of
// three rule sets, and RetornaAnonimizado picks the mask by rule set and kind of field, with the
// small text helpers doing the cutting. AjustaNomeClienteLGPD and AjustaPlacaLGPD do not consult
// these rules: one takes the brand from its caller, the other masks for every brand.
enum class TRegrasMarca { rmNenhuma, rmM, rmV };

TRegrasMarca RegrasDaMarca() {
    const QString marca = Aplicacao->Marca();
    if (marca == QLatin1String("MITS") || marca == QLatin1String("SUZU") || marca == QLatin1String("SUZ")) {
        return TRegrasMarca::rmM;
    }
    // The brand code alone is not enough here: with another TipoMarca the data falls under
    // rmNenhuma.
    if (marca == QLatin1String("VW") && Aplicacao->TipoMarca == QLatin1String("A")) {
        return TRegrasMarca::rmV;
    }
    return TRegrasMarca::rmNenhuma;
}

QString Repete(QChar c, qsizetype vezes) {
    // The count may be negative, as when ApenasFinal gets a text shorter than four characters.
    return vezes > 0 ? QString(vezes, c) : QString();
}

QString SemCaracteres(QString texto, const QString& caracteres) {
    for (const QChar c : caracteres) {
        texto.remove(c);
    }
    return texto;
}

// Keeps the length and shows the last four characters: "ABC1D23" with '*' gives "***1D23". Texts
// of four characters or fewer come back whole.
QString ApenasFinal(const QString& texto, QChar mascara) {
    return Repete(mascara, texto.length() - 4) + texto.right(4);
}

QString MascaraDocumento(const QString& documento, TRegrasMarca regras) {
    const QString digitos = SemCaracteres(documento, QStringLiteral(".-/"));
    if (regras == TRegrasMarca::rmM) {
        // Restores leading zeros lost in a numeric field, so the positions fit: "123.456.789-01"
        // ends as "123******01". The other rule set gives "XXXXXXX8901" before formatting.
        const QString completo = digitos.rightJustified(11, QLatin1Char('0'));
        return completo.left(3) + QString(6, QLatin1Char('*')) + completo.right(2);
    }
    return TdmFuncoesGerais::FormataCNPJCPF(ApenasFinal(digitos, QLatin1Char('X')));
}

QString MascaraTelefone(const QString& telefone, TRegrasMarca regras) {
    // Stands before the rule test, so a number already ending in "XX" comes back empty for every
    // brand.
    if (telefone.isEmpty() || telefone.endsWith(QLatin1String("XX"))) {
        return {};
    }
    if (regras == TRegrasMarca::rmNenhuma) {
        return telefone;
    }
    // Without an opening parenthesis the first four characters are dropped as a prefix: "011
    // 98765-4321" leaves 987654321, shown as "XXX65-43XX" under rmM and "XXXXX-4321" under rmV.
    const QString numero = SemCaracteres(
        telefone.startsWith(QLatin1Char('(')) ? telefone : telefone.mid(4), QStringLiteral("()- "));
    if (numero.isEmpty()) {
        return {};
    }
    const bool oitoDigitos = numero.length() == 8;
    if (regras == TRegrasMarca::rmM) {
        return oitoDigitos ? QStringLiteral("XX") + numero.mid(2, 2) + QLatin1Char('-') + numero.mid(4, 2) +
                                 QStringLiteral("XX")
                           : QStringLiteral("XXX") + numero.mid(3, 2) + QLatin1Char('-') + numero.mid(5, 2) +
                                 QStringLiteral("XX");
    }
    return oitoDigitos ? QStringLiteral("XXXX-") + numero.mid(4, 4) : QStringLiteral("XXXXX-") + numero.mid(5, 4);
}

}  // namespace

QString TdmFuncoesGerais::RetornaAnonimizado(const QString& sPbInformacao, TTipoCampoAnonimizacao iPbTipo) {
    const TRegrasMarca regras = RegrasDaMarca();
    // Phones leave before the exit for brands without rules, because MascaraTelefone has a rule of
    // its own for them.
    if (iPbTipo == tcaFoneCelular) {
        return MascaraTelefone(sPbInformacao, regras);
    }
    if (regras == TRegrasMarca::rmNenhuma) {
        return sPbInformacao;
    }
    const bool v = regras == TRegrasMarca::rmV;
    switch (iPbTipo) {
        case tcaEndereco:
            return v ? QString() : sPbInformacao;
        case tcaNomes:
            return v ? sPbInformacao.section(QLatin1Char(' '), 0, 0) : sPbInformacao;
        case tcaCPF:
            return MascaraDocumento(sPbInformacao, regras);
        case tcaPlacaVeiculo:
            return v ? ApenasFinal(SemCaracteres(sPbInformacao, QStringLiteral(" -")), QLatin1Char('*'))
                     : sPbInformacao;
        case tcaChassi:
            // For 17 characters, the first two and the 15th and 16th stay visible:
            // "AB345678901234567" becomes "AB************56*".
            return v ? sPbInformacao
                     : sPbInformacao.left(2) + QString(12, QLatin1Char('*')) + sPbInformacao.mid(14, 2) +
                           QLatin1Char('*');
        case tcaFoneCelular:
            break;
    }
    return sPbInformacao;
}

QString TdmFuncoesGerais::AjustaNomeClienteLGPD(const QString& pNome, const QString& sLcMarca) {
    static const QRegularExpression kBrancosIniciais(QStringLiteral("^\\s+"));
    // A leading blank would make the first section below empty.
    const QString nome = QString(pNome).remove(kBrancosIniciais);
    if (nome.trimmed().isEmpty()) {
        return {};
    }
    QString ajustado = nome.section(QLatin1Char(' '), 0, 0);
    const QString inteiro = nome.trimmed();
    // Only for this brand is the initial of the last word added: "Maria Souza Lima" gives "Maria
    // L.", elsewhere "Maria". The inner blank is required so that a single name does not repeat
    // itself as "Maria M.".
    if (sLcMarca == QLatin1String("MBB") && inteiro.contains(QLatin1Char(' '))) {
        ajustado += QLatin1Char(' ') + inteiro.section(QLatin1Char(' '), -1).left(1) + QLatin1Char('.');
    }
    return ajustado;
}

QString TdmFuncoesGerais::AjustaPlacaLGPD(const QString& Placa) {
    // The hyphen is not removed here, unlike in RetornaAnonimizado: "ABC-1234" becomes "****1234".
    return Placa.length() <= 4 ? Placa : ApenasFinal(Placa, QLatin1Char('*'));
}
