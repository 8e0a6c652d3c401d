/*
 * Checks that a cash desk's fiscal printer agrees with its enciphered control file, and rewrites
 * that file when the database allows it. The file has three lines in fixed order: enciphered
 * serial number, enciphered grand total and the application's MD5 code. ImpressoraFiscalOK loads
 * the printer's row and compares the lines one by one; on a mismatch it asks
 * PodeRecomporArquivoEcfSC, which weighs the printer's counters against the last stored Z
 * reduction, and then calls AtualizaVendaBrutaEcf. Refused checks mostly report through the
 * callback and return false, while a file that cannot be read or written raises an Exception.
 */
#include "modules/general/integrations/udmFuncoesGeraisServerEcf.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <nlohmann/json.hpp>

#include "core/utils/QORUtils.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace EcfServer {
namespace {

// Type and text travel as one JSON string joined by SeparadorMensagem. Without a callback the
// message is dropped and the caller's result stays the same.
void Avisa(TJSONCallback* cb, const QString& tipo, const QString& texto) {
    if (cb)
        cb->Execute(nlohmann::json((tipo + SeparadorMensagem + texto).toStdString()));
}

// Line positions carry meaning in the control file, so blank lines in the middle are kept and only
// the empty piece after a final line break goes. For example "a\n\nb\n" gives "a", "", "b", and an
// empty file gives an empty list.
QStringList LeLinhas(const QString& arquivo) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Não foi possível ler o arquivo ") + arquivo);
    QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    // The first line is later compared character for character with freshly enciphered text, so a
    // carriage return left at its end would make equal serials differ.
    for (QString& linha : linhas) {
        if (linha.endsWith(QLatin1Char('\r')))
            linha.chop(1);
    }
    return linhas;
}

// A line deciphered; a line the cipher does not take back reads as itself, so the message shows it.
QString Decifra(const QString& linha) {
    // Only ECifraInvalida is absorbed; another exception from DeCript goes on to the caller.
    try {
        return DeCript(linha);
    } catch (const ECifraInvalida&) {
        return linha;
    }
}

// Holds one printer's registered data for the length of a check. The field order matters, because
// ImpressoraFiscalOK fills it by position.
struct TImpressora {
    QString Pasta, Serie, Impressora;
    double GrandeTotal = 0, VendaBruta = 0;
    int ReducoesZ = 0, Cro = 0;
};

}  // namespace

// The file name uses the last four characters of the serial: "AB123456" gives "Imp_3456.txt". A
// shorter serial is used whole. Reader and writer both build the path here, so they address the
// same file.
QString ArquivoControleEcf(const QString& pasta, const QString& serie) {
    return ConfigAplicacao::ArquivoNaPasta(pasta, QStringLiteral("Imp_") + serie.right(4) + QStringLiteral(".txt"));
}

// Writes the total with two decimals and strips either separator, so the text does not depend on
// the locale: 1234.5 becomes "1234.50" or "1234,50", then "123450", which CompletaCampo receives
// with width 18. The same function serves for writing the file and for comparing it, so a change
// here makes totals already stored stop matching.
QString GrandeTotalEcf(double valor) {
    return CompletaCampo(FormatFloat(QStringLiteral("0.00"), valor).remove(QLatin1Char(',')).remove(QLatin1Char('.')),
                         QStringLiteral("N"), 18);
}

// Works in two steps: it finds the printer's latest reduction date, then reads the counters of the
// row with that date. The outputs are always set, even when nothing is found.
void RetornaDadosUltimaRedZQuelta(const QString& Pimpressora, QString& PDataReducao, QString& PUltimaContadorReducaoZ,
                                  QString& PUltimaContadorCOO, QString& PUltimaContadorCRO,
                                  QString& PUltimaVendaBruta) {
    // Set before any query so that both early returns leave "0" in the counters, which callers
    // then convert to the number 0.
    PUltimaContadorReducaoZ = PUltimaContadorCOO = PUltimaContadorCRO = PUltimaVendaBruta = QStringLiteral("0");
    TValoresSQL v;
    v.Sessao().InteiroDoTexto(QStringLiteral("IMPRESSORA"), Pimpressora.trimmed());
    const QVariant data = PrimeiroValorSQL(
        QStringLiteral("select max(DTA_REDUCAO) from FAT_IMP_FISCAL_REDUCAOZ where EMPRESA = :EMPRESA and REVENDA = "
                       ":REVENDA and IMPRESSORA = :IMPRESSORA"),
        v.Params);
    // max() over no rows yields null, which becomes day 0 and stops the function before the second
    // query.
    const TDateTime dia = data.isNull() ? 0 : data.toDouble();
    PDataReducao = DateTimeToStr(dia);
    if (dia <= 0)
        return;
    v.Data(QStringLiteral("DATA"), dia);
    const QVariantList linha = PrimeiraLinhaSQL(
        QStringLiteral("select NUM_COO, CREDUCOES_Z, NUM_CRO, VENDA_BRUTA from FAT_IMP_FISCAL_REDUCAOZ where EMPRESA = "
                       ":EMPRESA and REVENDA = :REVENDA and IMPRESSORA = :IMPRESSORA and DTA_REDUCAO = :DATA"),
        v.Params);
    if (linha.isEmpty())
        return;
    // The indexes follow the select list, where NUM_COO comes before CREDUCOES_Z, unlike the order
    // of the parameters.
    PUltimaContadorCOO = QString::number(linha.at(0).toLongLong());
    PUltimaContadorReducaoZ = QString::number(linha.at(1).toLongLong());
    PUltimaContadorCRO = QString::number(linha.at(2).toLongLong());
    PUltimaVendaBruta = FloatToStr(linha.at(3).toDouble());
}

// Decides whether the control file may be rewritten. With "V", a CRO above the last reduction's is
// enough: 3 against a stored 2 returns true whatever the file held. Otherwise the file's content
// must be empty and both counters and the gross sale must equal the last reduction's. With "S"
// that same 3 against 2 is refused.
bool PodeRecomporArquivoEcfSC(int PContadorReducaoZ, int PContadorCRO, double PVendaBruta, const QString& PConteudo,
                              const QString& PSerieOuValor, const QString& PImpressora) {
    QString data, reducoes, coo, cro, vendaBruta;
    RetornaDadosUltimaRedZQuelta(PImpressora, data, reducoes, coo, cro, vendaBruta);
    if (PContadorCRO > StrToIntDef(cro, 0) && PSerieOuValor == QLatin1String("V"))
        return true;
    // A printer without a stored reduction is compared with zeros, so it passes only if its own
    // counters and gross sale are zero too.
    return PConteudo.isEmpty() && PContadorReducaoZ == StrToIntDef(reducoes, 0) && PContadorCRO == StrToIntDef(cro, 0) &&
           PVendaBruta == StrToFloatDef(vendaBruta, 0);
}

// Rewrites the total and the MD5 line, and creates the file if it does not exist. Lines after the
// third are carried over unchanged.
void AtualizaVendaBrutaEcf(const QString& PPastaArqCriptECF, const QString& PSerieECF, double PGrandeTotal) {
    const QString arquivo = ArquivoControleEcf(PPastaArqCriptECF, PSerieECF);
    QStringList linhas = QFile::exists(arquivo) ? LeLinhas(arquivo) : QStringList();
    // Pads a short or new file so that the three indexed writes below have an element to act on.
    while (linhas.size() < 3)
        linhas.append(QString());
    // A serial already in the file is kept; it is filled in only when blank.
    if (linhas.at(0).isEmpty())
        linhas[0] = Cript(PSerieECF);
    linhas[1] = Cript(GrandeTotalEcf(PGrandeTotal));
    linhas[2] = Aplicacao->sPbCodigoMD5;
    // Written beside the old file and renamed over it: a failed write leaves the old one.
    QSaveFile novo(arquivo);
    if (!novo.open(QIODevice::WriteOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
    novo.write((linhas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // The old file is replaced only at commit, so its result has to be tested as well as that of
    // open.
    if (!novo.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
}

// The checks run in order: registration, file present, serial, grand total, Z reduction of the
// day, MD5 code. The first refusal returns false, and a successful rewrite of the file returns
// true at once without running the later checks.
bool ImpressoraFiscalOK(const QString& PCaixa, TJSONCallback* cbPfMensagem) {
    TValoresSQL v;
    v.Sessao().InteiroDoTexto(QStringLiteral("CAIXA"), PCaixa.trimmed());
    const QVariantList linha = PrimeiraLinhaSQL(
        QStringLiteral("select C.PASTA_ARQ_CRIPTOGRF_ECF, coalesce(I.VAL_GRANDE_TOTAL_ECF, 0), I.NUMERO_SERIE, "
                       "I.CREDUCOES_Z, I.NUM_CRO, I.VENDA_BRUTA, I.IMPRESSORA from FIN_CAIXA C inner join "
                       "FAT_IMPRESSORA_FISCAL I on I.EMPRESA = C.EMPRESA and I.REVENDA = C.REVENDA and I.IMPRESSORA "
                       "= C.IMPRESSORA where C.EMPRESA = :EMPRESA and C.REVENDA = :REVENDA and C.CAIXA = :CAIXA"),
        v.Params);
    // The inner join gives no row for an unknown cash desk or one without a matching printer; this
    // refusal sends no message.
    if (linha.isEmpty())
        return false;
    // The indexes jump because the select list and the struct have different orders; changing
    // either one means matching them up again.
    TImpressora imp{linha.at(0).toString().trimmed(), linha.at(2).toString().trimmed(), linha.at(6).toString(),
                    linha.at(1).toDouble(), linha.at(5).toDouble(), linha.at(3).toInt(), linha.at(4).toInt()};
    // A null total was turned into 0 by the coalesce, so it counts as not filled in here.
    if (imp.Pasta.isEmpty() || imp.Serie.isEmpty() || imp.GrandeTotal == 0) {
        Avisa(cbPfMensagem, QStringLiteral("mtWarning"),
              QStringLiteral("Verifique se os seguintes campos estão preenchidos no cadastro da sua impressora "
                             "fiscal:\r<Número de Série>, <Valor do grande total>, ou <Pasta do arq.criptografado  da "
                             "impr.fiscal-com \"\\\" no final.> \r do cadastro do seu caixa! "));
        return false;
    }
    const QString arquivo = ArquivoControleEcf(imp.Pasta, imp.Serie);
    if (!QFile::exists(arquivo)) {
        Avisa(cbPfMensagem, QStringLiteral("mtWarning"),
              QStringLiteral("[Erro 2417] Arquivo de controle com o nro. de série da impressora criptografado: [%1] "
                             "\rnão foi encontrado no diretório onde está o seu Aplicativo!\rEntre em contato com o RC "
                             "Vorn para obtê-lo,\re cole-o no diretório onde está o seu Aplicativo!\rÉ necessário ter "
                             "esta informação para impressão do cupom.")
                  .arg(arquivo));
        return false;
    }
    const QStringList linhas = LeLinhas(arquivo);
    // A line the file does not have reads as empty, so a truncated file goes down the same path as
    // one with blank lines.
    const auto linhaDoArquivo = [&](int i) { return i < linhas.size() ? linhas.at(i) : QString(); };
    // Rewrites the file from the registered data if the rule permits, and tells the caller whether
    // it did.
    const auto recompoe = [&](const QString& conteudo, const QString& serieOuValor) {
        if (!PodeRecomporArquivoEcfSC(imp.ReducoesZ, imp.Cro, imp.VendaBruta, conteudo, serieOuValor, imp.Impressora))
            return false;
        AtualizaVendaBrutaEcf(imp.Pasta, imp.Serie, imp.GrandeTotal);
        return true;
    };

    const QString serie = linhaDoArquivo(0);
    // Compares the enciphered forms, so the line is deciphered only for the message.
    if (serie != Cript(imp.Serie)) {
        // Only a blank serial line can be rebuilt; a different serial is refused without asking.
        if (serie.isEmpty() && recompoe(serie, QStringLiteral("S")))
            return true;
        Avisa(cbPfMensagem, QStringLiteral("mtWarning"),
              QStringLiteral("[Erro 2526] Série criptografada, lida do arquivo [%1] Série = [%2] \r\nnão é igual à "
                             "série da impressora fiscal que está sendo usada: [%3] \r\nConteúdo do arquivo [%4] não "
                             "está de acordo \r\ncom as informações da impressora fiscal que está sendo utilizada "
                             "agora! \rÉ necessário ter coerência entre as informações do arquivo [%5]e a sua "
                             "impressora fiscal.")
                  .arg(arquivo, Decifra(serie), imp.Serie, arquivo, arquivo));
        return false;
    }
    const QString grandeTotal = Decifra(linhaDoArquivo(1));
    if (grandeTotal != GrandeTotalEcf(imp.GrandeTotal)) {
        // A total that is present but different can be replaced only through a raised CRO, since
        // the other route needs empty content.
        if (recompoe(grandeTotal, QStringLiteral("V")))
            return true;
        Avisa(cbPfMensagem, QStringLiteral("mtWarning"),
              QStringLiteral("[Erro 2420] Valor da Grande Total (GT) criptografado, lido do arquivo [%1]  Valor = [%2] "
                             "\rnão é igual ao valor da venda bruta da impressora fiscal que está sendo usada: [%3] "
                             "\rConteúdo do arquivo [%4] não está de acordo \rcom as informações da impressora fiscal "
                             "que está sendo utilizada agora! \rÉ necessário ter coerência entre as informações do "
                             "arquivo [%5]  e a sua impressora fiscal.")
                  .arg(arquivo, grandeTotal, GrandeTotalEcf(imp.GrandeTotal), arquivo, arquivo));
        return false;
    }
    QString data, reducoes, coo, cro, vendaBruta;
    RetornaDadosUltimaRedZQuelta(imp.Impressora, data, reducoes, coo, cro, vendaBruta);
    // Both moments are cut to the day, so a reduction at any hour of the processing date blocks
    // further use that day.
    if (DateOf(StrToDateTime(data)) == DateOf(Aplicacao->DataProcessamento)) {
        Avisa(cbPfMensagem, QStringLiteral("mtWarning"),
              QStringLiteral("Redução Z já foi emitida para o dia de hoje! Não será mais possível gerar novos DAV´s ou "
                             "Pré-vendas!"));
        return false;
    }
    const QString codigo = linhaDoArquivo(2).left(32);
    // Only the first 32 characters count on both sides, although the whole code is written to the
    // file. A difference matters only when UsaPAFECF is on.
    if (codigo != Aplicacao->sPbCodigoMD5.left(32) && Aplicacao->UsaPAFECF) {
        if (recompoe(linhaDoArquivo(2), QStringLiteral("V")))
            return true;
        Avisa(cbPfMensagem, QStringLiteral("mtWarning"),
              QStringLiteral("[Erro 2625] Número do MD5 \r\n [%1], \r\n            lido do arquivo \r\n [%2]   \r\n      "
                             "      não é igual ao nro. do MD5 \r\n [%3] \r\n            gerado para o arquivo do Anexo "
                             "X: \r\n [%4] \r\n            Conteúdo dos 2 arquivos não está conforme! ")
                  .arg(codigo, arquivo, Aplicacao->sPbCodigoMD5.left(32), QStringLiteral("ArqDadosDesenv_AnexoX.txt")));
        return false;
    }
    return true;
}

}  // namespace EcfServer
