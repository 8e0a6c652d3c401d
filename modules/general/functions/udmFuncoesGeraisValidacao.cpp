// Checks and formats of what the registration and invoicing screens take from the user: chassis,
// postal code against the state, NF-e access key, the brand group, dealer numbers and CPF/CNPJ.

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/nfe/udmFuncoesGeraisNfe.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/TextUtils.h"

namespace {

// The space is among the refused characters, while letters and digits are not. The comparison is
// character by character, so the order here has no effect.
const QString kCaracteresChassiRecusados = QStringLiteral("!@#$%\"&¨*()<>,.;:] }[{?/°ª=§´`^~+-_|");

// The same ranges in two forms, one for the check and one for the message to the user; a change to
// one must be made to the other.
struct TFaixaCEP {
    // Pairs of the first three digits of the postal code, both ends included: {690, 692} covers
    // 69000-000 to 69299-999. A state with a gap in its range has two pairs.
    QList<QPair<int, int>> prefixos;
    QString texto;
};

// Built at the first call and shared afterwards. Callers compare constFind with cend, which is
// valid because both come from this one table. DF and GO interleave: 700 to 727 and 730 to 736
// belong to DF, 728 to 729 and 737 to 767 to GO.
const QHash<QString, TFaixaCEP>& FaixasCEP() {
    static const QHash<QString, TFaixaCEP> kFaixas = {
        {QStringLiteral("AC"), {{{699, 699}}, QStringLiteral("69900-000 a 69999-999")}},
        {QStringLiteral("AL"), {{{570, 579}}, QStringLiteral("57000-000 a 57999-999")}},
        {QStringLiteral("AM"), {{{690, 692}, {694, 698}}, QStringLiteral("69000-000 a 69299-999 e 69400-000 a 69899-999")}},
        {QStringLiteral("AP"), {{{689, 689}}, QStringLiteral("68900-000 a 68999-999")}},
        {QStringLiteral("BA"), {{{400, 489}}, QStringLiteral("40000-000 a 48999-999")}},
        {QStringLiteral("CE"), {{{600, 639}}, QStringLiteral("60000-000 a 63999-999")}},
        {QStringLiteral("DF"), {{{700, 727}, {730, 736}}, QStringLiteral("70000-000 a 72799-999 e 73000-000 a 73699-999")}},
        {QStringLiteral("ES"), {{{290, 299}}, QStringLiteral("29000-000 a 29999-999")}},
        {QStringLiteral("GO"), {{{728, 729}, {737, 767}}, QStringLiteral("72800-000 a 72999-999 e 73700-000 a 76799-999")}},
        {QStringLiteral("MA"), {{{650, 659}}, QStringLiteral("65000-000 a 65999-999")}},
        {QStringLiteral("MG"), {{{300, 399}}, QStringLiteral("30000-000 a 39999-999")}},
        {QStringLiteral("MS"), {{{790, 799}}, QStringLiteral("79000-000 a 79999-999")}},
        {QStringLiteral("MT"), {{{780, 788}}, QStringLiteral("78000-000 a 78899-999")}},
        {QStringLiteral("PA"), {{{660, 688}}, QStringLiteral("66000-000 a 68899-999")}},
        {QStringLiteral("PB"), {{{580, 589}}, QStringLiteral("58000-000 a 58999-999")}},
        {QStringLiteral("PE"), {{{500, 569}}, QStringLiteral("50000-000 a 56999-999")}},
        {QStringLiteral("PI"), {{{640, 649}}, QStringLiteral("64000-000 a 64999-999")}},
        {QStringLiteral("PR"), {{{800, 879}}, QStringLiteral("80000-000 a 87999-999")}},
        {QStringLiteral("RJ"), {{{200, 289}}, QStringLiteral("20000-000 a 28999-999")}},
        {QStringLiteral("RN"), {{{590, 599}}, QStringLiteral("59000-000 a 59999-999")}},
        {QStringLiteral("RO"), {{{768, 769}}, QStringLiteral("76800-000 a 76999-999")}},
        {QStringLiteral("RR"), {{{693, 693}}, QStringLiteral("69300-000 a 69399-999")}},
        {QStringLiteral("RS"), {{{900, 999}}, QStringLiteral("90000-000 a 99999-999")}},
        {QStringLiteral("SC"), {{{880, 899}}, QStringLiteral("88000-000 a 89999-999")}},
        {QStringLiteral("SE"), {{{490, 499}}, QStringLiteral("49000-000 a 49999-999")}},
        {QStringLiteral("SP"), {{{10, 199}}, QStringLiteral("01000-000 a 19999-999")}},
        {QStringLiteral("TO"), {{{770, 779}}, QStringLiteral("77000-000 a 77999-999")}},
    };
    return kFaixas;
}

// Brands whose dealer number is warned about in ValidarNumeroDN and padded in FormataNumeroDN. The
// comparison is exact, so the brand must come in upper case.
const QSet<QString> kMarcasDN = {QStringLiteral("FIAT"), QStringLiteral("JEEP"), QStringLiteral("CHRY")};

// Both texts go in one arg call, which fills the two places together; with chained calls a %2
// inside the first text would be taken for a place to fill.
void AvisaChaveInvalida(const QString& status, const QString& motivo) {
    ExibeMensagem(QStringLiteral("[Erro 2647] Não foi possível validar a chave de acesso.\r\nMotivo [%1] - [%2] ")
                      .arg(status, motivo),
                  mtWarning, {mbOK});
}

// The key's state's protocol-query address; null when the state has no service row.
QVariant EnderecoConsultaDoEstado(const QString& chave) {
    TValoresSQL valores;
    // The first two digits of the key are the state code of the issuer: a key that begins with 35
    // looks for COD_UF 35. GER_ESTADO turns that number into the letters by which the service rows
    // are kept.
    valores.InteiroDoTexto(QStringLiteral("COD_UF"), chave.left(2));
    return PrimeiroValorSQL(
        QStringLiteral("select ") +
            (Aplicacao->NfeAmbiente == 1 ? QStringLiteral("W.PRO_NFECONSULTAPROTOCOLO")
                                         : QStringLiteral("W.HOM_NFECONSULTAPROTOCOLO")) +
            QStringLiteral(" from GER_NFE_WEBSERVICE W inner join GER_ESTADO E on E.UF = W.WS_UF where E.COD_UF = "
                           ":COD_UF"),
        valores.Params);
}

// The context's query address and state code, back as they were however the query ends.
class TContextoConsultaChave {
public:
    // Must be created before the context is changed, since it copies the values it finds at that
    // moment.
    TContextoConsultaChave()
        : endereco_(Aplicacao->WsNfeConsultaProtocolo), codigoUf_(Aplicacao->NfeCodigoUf) {}
    ~TContextoConsultaChave() {
        Aplicacao->WsNfeConsultaProtocolo = endereco_;
        Aplicacao->NfeCodigoUf = codigoUf_;
    }
    // A copy would put the old values back a second time, when the copy itself ends, perhaps over
    // a newer setting.
    TContextoConsultaChave(const TContextoConsultaChave&) = delete;
    TContextoConsultaChave& operator=(const TContextoConsultaChave&) = delete;

private:
    QString endereco_;
    int codigoUf_;
};

}  // namespace

// Returns 0 for an accepted chassis, 2 for a wrong length and 3 for a refused character. The
// length comes first, so 16 characters with a hyphen give 2 and 17 with a hyphen give 3. Brand
// types Q and T skip both tests.
int TdmFuncoesGerais::ChassiValido(const QString& chassi) {
    if (Aplicacao->TipoMarca == QLatin1String("Q") || Aplicacao->TipoMarca == QLatin1String("T")) {
        return 0;
    }
    if (chassi.length() != 17) {
        return 2;
    }
    for (const QChar c : chassi) {
        if (kCaracteresChassiRecusados.contains(c)) {
            return 3;
        }
    }
    return 0;
}

bool TdmFuncoesGerais::ChecaCEP(int pfCep, const QString& pfEstado) {
    if (pfCep <= 1000000) {
        return false;
    }
    // EX has no entry in the table, so it has to be answered before the look-up, which would
    // refuse it.
    if (pfEstado == QLatin1String("EX")) {
        return true;
    }
    // Whole division drops the last five of the eight digits: 72850000 gives 728, which is GO. A
    // leading zero is lost in the number, so 01001-000 arrives as 1001000 and gives 10, the lower
    // end of SP.
    const int prefixo = pfCep / 100000;
    const auto faixa = FaixasCEP().constFind(pfEstado);
    // A state outside the table is refused, and so is one in lower case, for the key is compared
    // as written.
    if (faixa == FaixasCEP().cend()) {
        return false;
    }
    return std::any_of(faixa->prefixos.cbegin(), faixa->prefixos.cend(),
                       [prefixo](const QPair<int, int>& p) { return prefixo >= p.first && prefixo <= p.second; });
}

// The text to show when ChecaCEP refuses a code. EX has no range and gives an empty text; an
// unknown state gives a fixed phrase, so the message still has something to say.
QString TdmFuncoesGerais::FaixaCEPValidos(const QString& pfEstado) {
    if (pfEstado == QLatin1String("EX")) {
        return {};
    }
    const auto faixa = FaixasCEP().constFind(pfEstado);
    return faixa == FaixasCEP().cend() ? QStringLiteral("Intervalo não definido") : faixa->texto;
}

// Goes from the cheapest test to the dearest: the digits of the key, the state of the service, the
// address in the database and at last the query itself. A refusal warns the user before false is
// returned, so the caller needs no message of its own.
bool TdmFuncoesGerais::ValidaChaveAcesso(int pEmpresa, const QString& pRevenda, const QString& pChaveAcesso) {
    // Characters 21 and 22 of an access key hold the document model; a key with a model other than
    // 55 is accepted without a check, as is an empty field.
    if (pChaveAcesso.isEmpty() || pChaveAcesso.mid(20, 2) != QLatin1String("55")) {
        return true;
    }
    const QString invalida = QStringLiteral("Chave de Acesso da Nota Fiscal Eletrônica inválida.");
    // A key of another length or with other characters has no check digit to compare.
    static const QRegularExpression kQuarentaEQuatroDigitos(QStringLiteral("^\\d{44}$"));
    // The length test stands first so that the digit is calculated from exactly 43 digits; the
    // result is compared as text with the 44th.
    if (!kQuarentaEQuatroDigitos.match(pChaveAcesso).hasMatch() ||
        CalculaModulo11(pChaveAcesso.left(43), 9, false) != pChaveAcesso.mid(43, 1)) {
        AvisaChaveInvalida(QStringLiteral("99"), invalida);
        return false;
    }
    QString descricao;
    QString status;
    if (!VerificaServidoNFeQOR(pEmpresa, pRevenda.toInt(), descricao, status, false, QStringLiteral("NFe"))) {
        AvisaChaveInvalida(status, descricao);
        return false;
    }
    // The query must go to the state that issued the key, which may differ from the state set in
    // the context for the branch.
    const QVariant endereco = EnderecoConsultaDoEstado(pChaveAcesso);
    // Null covers a state without a service row, and the empty test a row whose column is blank.
    if (endereco.isNull() || endereco.toString().isEmpty()) {
        AvisaChaveInvalida(QStringLiteral("99"),
                           QStringLiteral("Endereço de consulta do protocolo não cadastrado para o estado da chave."));
        return false;
    }
    QString protocolo;
    TDateTime processamento;
    {
        // The inner block ends the exchange before the answer is judged, so the context has its
        // own address and state again by the time a warning is shown.
        const TContextoConsultaChave contexto;
        Aplicacao->WsNfeConsultaProtocolo = endereco.toString();
        Aplicacao->NfeCodigoUf = pChaveAcesso.left(2).toInt();
        NfeCliente::ConsultaNfe(pChaveAcesso, status, descricao, protocolo, processamento);
    }
    // One of these three statuses accepts the key; another one goes to the warning with the
    // description that came with it.
    if (status == QLatin1String("100") || status == QLatin1String("150") || status == QLatin1String("124")) {
        return true;
    }
    AvisaChaveInvalida(status, descricao);
    return false;
}

// A wider group than kMarcasDN: it also takes PEUG, CITR and VW, which have no dealer-number rule
// here.
bool TdmFuncoesGerais::ValidaMarca() {
    static const QSet<QString> kGrupo = {QStringLiteral("FIAT"), QStringLiteral("CHRY"), QStringLiteral("JEEP"),
                                         QStringLiteral("PEUG"), QStringLiteral("CITR"), QStringLiteral("VW")};
    return kGrupo.contains(Aplicacao->Marca());
}

// Gathers one line per missing or wrong item and returns them; an empty result means nothing to
// correct. The text comes back even when no message is shown, so a caller can pass false and join
// it to its own.
QString TdmFuncoesGerais::ValidarNumeroDN(const QString& sNumeroDN, const QString& sDigitoDN, const QString& sMarca,
                                          bool bExibeMensagem, const QString& sMsg) {
    const QString marca = MaiusculaAcentos(sMarca);
    const QString linha = QStringLiteral("\n    ");
    QString faltas;
    // The brand fixes the first digit, 9 for FIAT and 7 for JEEP and CHRY. An empty number fails
    // this test too and so yields two lines, this one and the one for the missing number.
    if (marca == QLatin1String("FIAT") && !sNumeroDN.startsWith(QLatin1Char('9'))) {
        faltas += linha + QStringLiteral("Código DN deve começar com dígito 9. ") + sMsg;
    } else if ((marca == QLatin1String("JEEP") || marca == QLatin1String("CHRY")) &&
               !sNumeroDN.startsWith(QLatin1Char('7'))) {
        faltas += linha + QStringLiteral("Código DN deve começar com dígito 7. ") + sMsg;
    }
    if (sNumeroDN.isEmpty()) {
        faltas += linha + QStringLiteral("Código DN ") + sMsg;
    }
    if (sDigitoDN.isEmpty()) {
        faltas += linha + QStringLiteral("Digito DN ") + sMsg;
    }
    // The dialog is limited to the three brands, but the returned text is not: another brand
    // without a check digit still gets its line back.
    if (bExibeMensagem && !faltas.isEmpty() && kMarcasDN.contains(marca)) {
        ExibeMensagem(QStringLiteral("Informações Obrigatórias no Módulo: ") + faltas, mtWarning, {mbOK});
    }
    return faltas;
}

// Pads with zeros on the left up to six characters: 1234 becomes 001234 for the three brands.
// Longer numbers are left as they are, and the second argument has no effect.
QString TdmFuncoesGerais::FormataNumeroDN(const QString& sPvNumeroDN, const QString&, bool bFormata) {
    if (bFormata && kMarcasDN.contains(Aplicacao->Marca()) && sPvNumeroDN.length() < 6) {
        return sPvNumeroDN.rightJustified(6, QLatin1Char('0'));
    }
    return sPvNumeroDN;
}

QString TdmFuncoesGerais::ExtraiDigito7DoNumeroDN(const QString& sPfNumeroDN) {
    QString numero = sPfNumeroDN.trimmed();
    if (!numero.isEmpty()) {
        // The trip through a number drops the zeros that FormataNumeroDN may have put in front and
        // that would hide the 7: 007123 becomes 7123 and then 123. One 7 is taken off, so 77123
        // leaves 7123.
        numero = QString::number(StrToInt64(numero));
    }
    return numero.startsWith(QLatin1Char('7')) ? numero.mid(1) : numero;
}

// The 7 is put in front without a look at the number, so the argument must come without it, as
// ExtraiDigito7DoNumeroDN leaves it: 123 becomes 7123, but 7123 would become 77123. Numbers for
// another table are just trimmed.
QString TdmFuncoesGerais::IncluiDigito7NoNumeroDN(const QString& sPfNumeroDN, const QString& sPfTabela) {
    const QString numero = sPfNumeroDN.trimmed();
    return sPfTabela == QLatin1String("CHR_PARAMETROS") ? QStringLiteral("7") + numero : numero;
}

QString TdmFuncoesGerais::FormataCNPJCPF(const QString& sPfCNPJCPF) {
    if (sPfCNPJCPF.trimmed().isEmpty()) {
        return {};
    }
    // The length decides the kind: up to 11 characters is taken for a CPF, more for a CNPJ, which
    // is filled to 15 places.
    if (sPfCNPJCPF.length() > 11) {
        QString cnpj = CompletaCampo(sPfCNPJCPF, QStringLiteral("N"), 15);
        // A number that already has points gets no second set. Each position counts the marks
        // inserted before it: 012345678000195 becomes 012.345.678/0001-95, with marks at 3, 7, 11
        // and 16.
        if (!cnpj.contains(QLatin1Char('.'))) {
            cnpj.insert(3, QLatin1Char('.')).insert(7, QLatin1Char('.')).insert(11, QLatin1Char('/'));
            cnpj.insert(16, QLatin1Char('-'));
        }
        return cnpj;
    }
    QString cpf = CompletaCampo(sPfCNPJCPF, QStringLiteral("N"), 11);
    // Positions again include the earlier marks: 12345678909 becomes 123.456.789-09.
    return cpf.insert(3, QLatin1Char('.')).insert(7, QLatin1Char('.')).insert(11, QLatin1Char('-'));
}
