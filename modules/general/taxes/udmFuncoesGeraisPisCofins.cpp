// Rules the fiscal screens and books apply without the database: the PIS/COFINS situation of an
// incoming item, the EFD-Contribuicoes record group and model of a document, and the ICMS relief
// reasons each CST accepts.

#include <algorithm>

#include <QMap>
#include <QSet>
#include <QStringList>

#include "modules/general/functions/udmFuncoesGerais.h"

namespace {

// Freight and transport acquisitions.
const QSet<QString> kCFOPFrete = {QStringLiteral("1351"), QStringLiteral("1353"), QStringLiteral("1360"),
                                  QStringLiteral("1932"), QStringLiteral("2351"), QStringLiteral("2353"),
                                  QStringLiteral("2932")};

// Acquisitions with a right to credit.
const QSet<QString>& CFOPComCredito() {
    // Built on the first call and then shared; the returned reference stays valid until the
    // program ends. The freight codes of kCFOPFrete are in this list as well, which matters to
    // RetornaCSTPisCofinsPorRegra.
    static const QSet<QString> kLista = [] {
        QSet<QString> lista;
        for (const char* cfop :
             {"1101", "1102", "1111", "1113", "1116", "1117", "1118", "1120", "1121", "1122", "1124", "1125", "1126",
              "1128", "1201", "1202", "1203", "1204", "1251", "1252", "1253", "1254", "1255", "1256", "1257", "1303",
              "1351", "1352", "1353", "1354", "1355", "1356", "1360", "1401", "1403", "1407", "1410", "1411", "1556",
              "1651", "1652", "1653", "1660", "1661", "1662", "1922", "1932", "1933", "2101", "2102", "2111", "2113",
              "2116", "2117", "2118", "2120", "2121", "2122", "2124", "2125", "2126", "2128", "2201", "2202", "2251",
              "2252", "2253", "2254", "2255", "2256", "2257", "2351", "2352", "2353", "2354", "2355", "2356", "2401",
              "2403", "2407", "2410", "2411", "2556", "2651", "2652", "2653", "2660", "2661", "2662", "2922", "2932",
              "2933", "3101", "3102", "3126", "3128", "3251", "3351", "3352", "3353", "3356", "3556", "3651", "3652",
              "3653"}) {
            lista.insert(QString::fromLatin1(cfop));
        }
        return lista;
    }();
    return kLista;
}

const QSet<QString> kCFOPEnergia = {QStringLiteral("1251"), QStringLiteral("1252"), QStringLiteral("1253"),
                                    QStringLiteral("1254"), QStringLiteral("2251"), QStringLiteral("2252"),
                                    QStringLiteral("2253"), QStringLiteral("2254")};
const QSet<QString> kModelosEnergia = {QStringLiteral("06"), QStringLiteral("28"), QStringLiteral("29"),
                                       QStringLiteral("66")};
const QSet<QString> kModelosMercadoria = {QStringLiteral("01"), QStringLiteral("1B"), QStringLiteral("04"),
                                          QStringLiteral("55"), QStringLiteral("65")};
// Used twice: to choose record group D100, and in fRetornaModeloNF to keep the stored model
// despite an access key.
const QSet<QString> kModelosTransporte = {QStringLiteral("07"), QStringLiteral("08"), QStringLiteral("8B"),
                                          QStringLiteral("09"), QStringLiteral("10"), QStringLiteral("11"),
                                          QStringLiteral("26"), QStringLiteral("27"), QStringLiteral("57"),
                                          QStringLiteral("63"), QStringLiteral("67")};
const QSet<QString> kCFOPComunicacao = {QStringLiteral("1301"), QStringLiteral("1302"), QStringLiteral("1303"),
                                        QStringLiteral("1304"), QStringLiteral("2301"), QStringLiteral("2302"),
                                        QStringLiteral("2303"), QStringLiteral("2304")};

// Texts for messages only; which reasons a CST accepts is set in kMotivosPorCST. A code without an
// entry here has no text and is left out of the messages.
const QMap<int, QString> kMotivosDesoneracao = {
    {1, QStringLiteral("1=Táxi")},
    {3, QStringLiteral("3=Produtor Agropecuário")},
    {4, QStringLiteral("4=Frotista/Locadora")},
    {5, QStringLiteral("5=Diplomático/Consular")},
    {6, QStringLiteral("6=Utilitários e Motocicletas da Amazônia Ocidental e Áreas de Livre Comércio (Resolução "
                       "714/88 e 790/94 - CONTRAN e suas alterações)")},
    {7, QStringLiteral("7=SUFRAMA")},
    {8, QStringLiteral("8=Venda a Órgão Público")},
    {9, QStringLiteral("9=Outros")},
    {10, QStringLiteral("10=Deficiente Condutor (Convênio ICMS 38/12)")},
    {11, QStringLiteral("11=Deficiente Não Condutor (Convênio ICMS 38/12)")},
    {12, QStringLiteral("12=Órgão de fomento e desenvolvimento agropecuário")},
    {90, QStringLiteral("90-Solicitado Pelo Fisco")},
};

// One CST in its two spellings, with the reasons it accepts.
struct TMotivosDaCST {
    const char* cst;
    const char* cstTresDigitos;
    QSet<int> motivos;
};

const TMotivosDaCST kMotivosPorCST[] = {
    {"20", "020", {3, 9, 12}},
    {"30", "030", {6, 7, 9}},
    {"40", "040", {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {"70", "070", {3, 9, 12}},
};

// The reasons every CST named in the text accepts, written ",3,9,12,"; empty when none is named.
QString MotivosAceitosPorCST(const QString& cst) {
    QList<const TMotivosDaCST*> nomeadas;
    for (const TMotivosDaCST& regra : kMotivosPorCST) {
        // The code is searched for anywhere in the text, so one string can name several CSTs, and
        // "120" also meets the rule for 20.
        if (cst.contains(QLatin1String(regra.cst)) || cst.contains(QLatin1String(regra.cstTresDigitos))) {
            nomeadas.append(&regra);
        }
    }
    if (nomeadas.isEmpty()) {
        return {};
    }
    QString aceitos = QStringLiteral(",");
    // The bound is the highest reason in kMotivosPorCST. A larger code added to the table is not
    // found until this limit is raised too.
    for (int motivo = 1; motivo <= 12; ++motivo) {
        // A reason must suit all the named CSTs: "20,40" leaves 3 and 9, giving ",3,9,", and
        // "20,30" leaves only 9.
        const bool emTodas = std::all_of(nomeadas.cbegin(), nomeadas.cend(),
                                         [motivo](const TMotivosDaCST* regra) { return regra->motivos.contains(motivo); });
        if (emTodas) {
            // The comma on both sides lets a search for ",1," miss 10, 11 and 12.
            aceitos += QString::number(motivo) + QLatin1Char(',');
        }
    }
    return aceitos;
}

QString DescricaoMotivosDesoneracao(const QString& lista) {
    QString descricao;
    for (const QString& codigo : lista.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool numero = false;
        const QString texto = kMotivosDesoneracao.value(codigo.trimmed().toInt(&numero));
        // Text that is not a number, a code without a description and a repeated code are skipped,
        // so "3,3,x" yields a single line.
        if (!numero || texto.isEmpty() || descricao.contains(texto)) {
            continue;
        }
        descricao += (descricao.isEmpty() ? QString() : QStringLiteral("\r")) + texto;
    }
    return descricao;
}

}  // namespace

// The first matching rule wins, so the order of the tests is part of the result. A base of zero or
// less gives 73 whatever the CFOP or person.
QString TdmFuncoesGerais::RetornaCSTPisCofinsPorRegra(double PBasePisCofins, const QString& PCFOP,
                                                      const QString& PSubTipo, const QString& PPessoaFisJur) {
    if (PBasePisCofins <= 0) {
        return QStringLiteral("73");
    }
    const bool comCredito = CFOPComCredito().contains(PCFOP);
    if (PPessoaFisJur == QLatin1String("J")) {
        return comCredito ? QStringLiteral("50") : QStringLiteral("70");
    }
    // Must come before the credit test, because every freight code is also in the credit list.
    // CFOP 1353 gives 60 here, but 50 for a legal person, who has already returned above.
    if (kCFOPFrete.contains(PCFOP)) {
        return QStringLiteral("60");
    }
    if (comCredito) {
        return PSubTipo == QLatin1String("D") ? QStringLiteral("50") : QStringLiteral("98");
    }
    return QStringLiteral("73");
}

// A CST that is not a number has no credit base (it used to raise the conversion error).
QString TdmFuncoesGerais::RetornaNatBCCreditoPISCOFINSPorRegra(const QString& sPfCST) {
    // 70 lies outside both ranges below and has its own code.
    if (sPfCST == QLatin1String("70")) {
        return QStringLiteral("13");
    }
    bool numero = false;
    const int cst = sPfCST.trimmed().toInt(&numero);
    // Only 50 to 56 and 60 to 66 give 03, so 73 and 98 from RetornaCSTPisCofinsPorRegra give an
    // empty string.
    return numero && ((cst >= 50 && cst <= 56) || (cst >= 60 && cst <= 66)) ? QStringLiteral("03") : QString();
}

// Either the CFOP or the model is enough: CFOP 1253 qualifies under any model, and model 66 under
// any CFOP.
bool TdmFuncoesGerais::VaiParaC500(const QString& sPfModelo, const QString& sPfCFOP) {
    return kCFOPEnergia.contains(sPfCFOP) || kModelosEnergia.contains(sPfModelo);
}

// The tests overlap and the first match decides. Model 55 with CFOP 1253 is C100, because goods
// models come before energy, while model 57 with CFOP 1252 is C500, because energy comes before
// transport. What matches nothing gets F.
QString TdmFuncoesGerais::RetornaBlocoPisCofins(const QString& sPfModeloDoc, const QString& sPfCFOP) {
    if (sPfModeloDoc == QLatin1String("SERVICO")) {
        return QStringLiteral("A100");
    }
    if (kModelosMercadoria.contains(sPfModeloDoc)) {
        return QStringLiteral("C100");
    }
    if (VaiParaC500(sPfModeloDoc, sPfCFOP)) {
        return QStringLiteral("C500");
    }
    if (kModelosTransporte.contains(sPfModeloDoc)) {
        return QStringLiteral("D100");
    }
    if (kCFOPComunicacao.contains(sPfCFOP)) {
        return QStringLiteral("D500");
    }
    return QStringLiteral("F");
}

QString TdmFuncoesGerais::fRetornaModeloNF(const QString& sPfSERIE_NOTA_FISCAL,
                                           const QString& sPfCOD_MODELO_NF_USOFISCAL,
                                           const QString& sPfNFE_CHAVE_ACESSO, const QString& sPfNFSE_CHAVE_ACESSO,
                                           const QString& sPfCFOP, double dPfTOT_servicos) {
    if (sPfSERIE_NOTA_FISCAL == QLatin1String("ECF")) {
        return QStringLiteral("2D");
    }
    const QString modelo = sPfCOD_MODELO_NF_USOFISCAL;
    // These documents keep the stored model even when an access key is present. If only the CFOP
    // led here, the stored model may be empty and is returned that way.
    if (modelo == QLatin1String("65") || modelo == QLatin1String("59") || kModelosTransporte.contains(modelo) ||
        VaiParaC500(modelo, sPfCFOP) || kCFOPComunicacao.contains(sPfCFOP)) {
        return modelo;
    }
    if (!sPfNFE_CHAVE_ACESSO.isEmpty()) {
        // The key outranks the stored model: a note stored as 01 with an NF-e key becomes 55.
        return QStringLiteral("55");
    }
    if (!sPfNFSE_CHAVE_ACESSO.isEmpty() || dPfTOT_servicos > 0) {
        // RetornaBlocoPisCofins compares against this exact word to choose A100, so the two
        // spellings must change together.
        return QStringLiteral("SERVICO");
    }
    return modelo.isEmpty() ? QStringLiteral("01") : modelo;
}

// Checks one relief reason against the CSTs named in sPCST. On refusal, sPErro holds the message
// to show; on success it is empty.
bool TdmFuncoesGerais::VerificaMotivoDesoneracaoPorCST(const QString& sPCST, const QString& sPMotivoDesoneracao,
                                                       QString& sPErro) {
    sPErro.clear();
    const QString aceitos = MotivosAceitosPorCST(sPCST);
    // A text naming none of the CSTs in the table accepts any reason. Otherwise the reason must
    // match a whole entry: "9" is found in ",3,9,12,", while an empty reason searches for ",," and
    // is refused.
    if (aceitos.isEmpty() || aceitos.contains(QLatin1Char(',') + sPMotivoDesoneracao + QLatin1Char(','))) {
        return true;
    }
    const QChar aspas = QLatin1Char('"');
    // The message describes the refused reason and lists the accepted ones, one per line. A reason
    // without a description shows as empty quotes.
    sPErro = QStringLiteral("Motivo da Desoneração informada ") + aspas +
             DescricaoMotivosDesoneracao(sPMotivoDesoneracao) + aspas + QStringLiteral(" Incorreta.\r\r") +
             QStringLiteral("Informe os seguintes motivos aceitos para esta(s) CST(s) ") + aspas + sPCST + aspas +
             QStringLiteral(":\r") + DescricaoMotivosDesoneracao(aceitos);
    return false;
}
