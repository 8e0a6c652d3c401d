/*
 * Builds the XML of an NF-e event, sends it through the connector and picks the protocol, receipt
 * time and DANFE out of the reply. Executa drives it: MontaXmlEvento writes the envelope around
 * what DetalheEvento gives for the event type, and a copy of the sent text goes to the work folder
 * at the end. TipoEvento steers nearly everything, from the description and the detail fields to
 * the receiving body and the form of the Id. The caller must therefore set it, with ChaveNfe and
 * the fields of that type, before Executa.
 */
#include "fiscal/nfe/uNfeDMSEvento.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cstdlib>

#include "core/utils/QORUtils.h"
#include "core/utils/QORUtilsTexto.h"
#include "fiscal/nfe/NFeUtil.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"
#include "platform/xml/XMLDoc.h"

namespace {

const QString kNamespaceNfe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString kCondUsoCCe = QStringLiteral(
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 e "
    "pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao "
    "esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, "
    "aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados "
    "cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.");
const QString kCondUsoAtor = QStringLiteral(
    "O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo CNPJ/CPF deste "
    "evento a autorizar os transportadores subcontratados ou redespachados a terem acesso ao download da NF-e");

// A group of elements already written.
QString C(const QString& tag, const QString& conteudo) {
    return QLatin1Char('<') + tag + QLatin1Char('>') + conteudo + QStringLiteral("</") + tag + QLatin1Char('>');
}

// A value: the cleaned texts keep "<" and ">", which must not open elements of their own.
QString E(const QString& tag, const QString& valor) {
    return C(tag, valor.toHtmlEscaped());
}

// Two decimals with a point, whichever of comma or point FormatFloat writes: 1234.5 gives
// "1234.50". The pattern has no thousands separator, so the comma replaced can only be the decimal
// one.
QString Valor(double valor) {
    return FormatFloat(QStringLiteral("0.00"), valor).replace(QLatin1Char(','), QLatin1Char('.'));
}

QString Descricao(const QString& tipo) {
    static const QHash<QString, QString> descricoes = {
        {QStringLiteral("110110"), QStringLiteral("Carta de Correcao")},
        {QStringLiteral("110111"), QStringLiteral("Cancelamento")},
        {QStringLiteral("110140"), QStringLiteral("EPEC")},
        {QStringLiteral("110150"), QStringLiteral("Ator interessado na NF-e")},
        {QStringLiteral("110750"), QStringLiteral("ECONF")},
        {QStringLiteral("110751"), QStringLiteral("Cancelamento Conciliação Financeira")},
        {QStringLiteral("111500"), QStringLiteral("Pedido de Prorrogacao")},
        {QStringLiteral("210200"), QStringLiteral("Confirmacao da Operacao")},
        {QStringLiteral("210210"), QStringLiteral("Ciencia da Operacao")},
        {QStringLiteral("210220"), QStringLiteral("Desconhecimento da Operacao")},
        {QStringLiteral("210240"), QStringLiteral("Operacao nao Realizada")}};
    // A type outside the table gives an empty text, not an error, and descEvento is then written
    // empty.
    return descricoes.value(tipo);
}

// Decides by length alone, so it relies on values that went through NormalizaCpfCnpj: 11
// characters make a CPF, 14 a CNPJ. An empty value counts as a CPF.
QString CpfOuCnpj(const QString& valor) {
    return E(valor.size() < 12 ? QStringLiteral("CPF") : QStringLiteral("CNPJ"), valor);
}

}  // namespace

// Up to 11 characters are taken as a CPF and filled with zeros to 11; from 12 on the value is a
// CNPJ, filled to 14 or cut to its first 14. A CNPJ of 13 characters thus still ends as 14, but
// one that has shrunk to 11 would pass for a CPF.
QString NormalizaCpfCnpj(const QString& valor) {
    if (valor.size() < 12)
        return PreencheTexto(valor, 11, true, QLatin1Char('0'));
    return PreencheTexto(valor.left(14), 14, true, QLatin1Char('0'));
}

void TEvento::SetCpfCnpj(const QString& valor) {
    cpfCnpj_ = NormalizaCpfCnpj(valor);
}

void TEvento::SetCpfCnpjAutorizado(const QString& valor) {
    cpfCnpjAutorizado_ = NormalizaCpfCnpj(valor);
}

// Gives minutes to be added to local time to reach UTC, the opposite sign of Qt's offset: at UTC-3
// Qt says -10800 seconds and Fuso becomes 180. Daylight saving counts, as the offset is that of
// the current moment.
void TEvento::LeFusoHorario(int& Fuso) {
    Fuso = -QDateTime::currentDateTime().offsetFromUtc() / 60;
}

// Returns a reference to one value shared by the whole process, so an assignment through it
// changes the choice OrgaoRecepcao makes for every event afterwards.
QString& TEvento::DominioAmbienteNacional() {
    static QString dominio = QStringLiteral("www.nfe.fazenda.gov.br");
    return dominio;
}

// Ends in a slash because the file name is appended directly. The application object must exist by
// then, since Qt takes the folder from it.
QString TEvento::PastaTrabalho() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/work/");
}

// The offset is always written, "+00:00" included: the authority refuses a moment without one.
QString TEvento::SufixoFuso() const {
    // FusoLocal from 1 to 5 means whole hours west of UTC, so 3 becomes 180 minutes and "-03:00".
    // Below 1 the machine's own zone is used, and above 5 the number is already in minutes: 240
    // gives "-04:00". A positive bias means behind UTC, hence the minus sign.
    int bias = FusoLocal;
    if (bias >= 1 && bias <= 5)
        bias *= 60;
    else if (bias < 1)
        LeFusoHorario(bias);
    const int minutos = std::abs(bias);
    return QStringLiteral("%1%2:%3")
        .arg(bias > 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutos / 60, 2, 10, QLatin1Char('0'))
        .arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

QString TEvento::OrgaoRecepcao() const {
    // An explicit body wins over every rule below; "0" counts as not set.
    if (!OrgaoRecepcaoEve.isEmpty() && OrgaoRecepcaoEve != QLatin1String("0"))
        return OrgaoRecepcaoEve;
    // The access key begins with the state code, which serves when no CodigoUF is given.
    QString orgao = ChaveNfe.left(2);
    // Cancellations are settled here, before the national test, so they keep the state's code even
    // for state 42 or a national address.
    if (TipoEvento == QLatin1String("110111")) {
        if (CodigoUF > 0)
            orgao = QString::number(CodigoUF);
    } else if (UrlEvento.contains(DominioAmbienteNacional() + QLatin1Char('/')) || CodigoUF == 42) {
        // Reached when the domain is followed directly by a slash in the address, or for state 42
        // whatever the address.
        orgao = QStringLiteral("91");
    } else if (CodigoUF > 0) {
        orgao = QString::number(CodigoUF);
    }
    return orgao;
}

QString TEvento::DetalheEvento(const QString& descricao) const {
    const QString limpo = TrocaCaracteresEspeciaisPadrao(MotivoOUCorrecao);
    QString d = E(QStringLiteral("descEvento"), descricao);
    if (TipoEvento == QLatin1String("110110")) {
        d += E(QStringLiteral("xCorrecao"), TrocaCaracteresEspeciais(MotivoOUCorrecao, QStringLiteral(",.:"), false));
        d += E(QStringLiteral("xCondUso"), kCondUsoCCe);
    } else if (TipoEvento == QLatin1String("110111")) {
        d += E(QStringLiteral("nProt"), Protocolo) + E(QStringLiteral("xJust"), limpo);
    } else if (TipoEvento == QLatin1String("110140")) {
        d += E(QStringLiteral("cOrgaoAutor"), ChaveNfe.left(2)) + E(QStringLiteral("tpAutor"), QStringLiteral("1")) +
             E(QStringLiteral("verAplic"), QStringLiteral("2.11")) +
             E(QStringLiteral("dhEmi"), FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss"), DhEmissao) + SufixoFuso()) +
             E(QStringLiteral("tpNF"), QString::number(TipoNota)) + E(QStringLiteral("IE"), IEEmitente);
        // Collected apart and wrapped with C, because E would escape the tags already written
        // inside it.
        QString dest = E(QStringLiteral("UF"), UF) + CpfOuCnpj(cpfCnpj_);
        if (!IECliente.isEmpty())
            dest += E(QStringLiteral("IE"), IECliente);
        dest += E(QStringLiteral("vNF"), Valor(vNF)) + E(QStringLiteral("vICMS"), Valor(vICMS)) +
                E(QStringLiteral("vST"), Valor(vST));
        d += C(QStringLiteral("dest"), dest);
    } else if (TipoEvento == QLatin1String("110150")) {
        // The flag is needed because toInt also gives 0 for a text that is no number, while 0 is a
        // legitimate value that merely drops the terms of use below.
        bool numero = false;
        const int tipoAutorizacao = TpAutorizacao.trimmed().toInt(&numero);
        if (!numero)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(TpAutorizacao));
        d += E(QStringLiteral("cOrgaoAutor"), ChaveNfe.left(2)) +
             E(QStringLiteral("tpAutor"), TipoNota != 0 ? QStringLiteral("2") : QStringLiteral("1")) +
             E(QStringLiteral("verAplic"), QStringLiteral("2.11")) +
             C(QStringLiteral("autXML"), CpfOuCnpj(cpfCnpjAutorizado_)) + E(QStringLiteral("tpAutorizacao"), TpAutorizacao);
        if (tipoAutorizacao != 0)
            d += E(QStringLiteral("xCondUso"), kCondUsoAtor);
    } else if (TipoEvento == QLatin1String("110750")) {
        QString pagamento = E(QStringLiteral("indPag"), IndPag) + E(QStringLiteral("tPag"), TPag);
        if (TPag == QLatin1String("99"))
            pagamento += E(QStringLiteral("xPag"), QStringLiteral("OUTROS"));
        pagamento += E(QStringLiteral("vPag"), Valor(VPag)) +
                     E(QStringLiteral("dPag"), FormatDateTime(QStringLiteral("yyyy-mm-dd"), DPag));
        // Written in the order of this array, and an empty field leaves out its whole element.
        // Pointers avoid copying the texts.
        const std::pair<const char*, const QString*> opcionais[] = {
            {"CNPJPag", &CNPJPag}, {"UFPag", &UFPag}, {"CNPJIF", &CNPJIF},       {"tBand", &tBand},
            {"cAut", &cAut},       {"CNPJReceb", &CNPJReceb}, {"UFReceb", &UFReceb}};
        for (const auto& [tag, valor] : opcionais) {
            if (!valor->isEmpty())
                pagamento += E(QLatin1String(tag), *valor);
        }
        d += E(QStringLiteral("verAplic"), QStringLiteral("2.11")) + C(QStringLiteral("detPag"), pagamento);
    } else if (TipoEvento == QLatin1String("110751")) {
        d += E(QStringLiteral("verAplic"), QStringLiteral("2.11")) + E(QStringLiteral("nProtEvento"), Protocolo);
    } else if (TipoEvento == QLatin1String("111500")) {
        d += E(QStringLiteral("nProt"), ProtAutNFe) + QStringLiteral("<itemPedido numItem=\"1\">") +
             E(QStringLiteral("qtdeItem"), QStringLiteral("1")) + QStringLiteral("</itemPedido>");
    } else if (TipoEvento == QLatin1String("210240") ||
               (TipoEvento == QLatin1String("210220") && !limpo.isEmpty())) {
        // For 210240 the element is written even when the text is empty; for 210220 only when some
        // text is left after cleaning.
        d += E(QStringLiteral("xJust"), limpo);
    }
    return d;
}

QString TEvento::MontaXmlEvento() const {
    const QString sequencia = FormatFloat(QStringLiteral("00"), Sequencia);
    // These types carry a fixed sequence: the Id ends in "01" and nSeqEvento is "1", whatever
    // Sequencia holds. The others use it in both places, so 2 gives "02" in the Id and "2" in the
    // element; the two must stay in step.
    const bool formaB = TipoEvento == QLatin1String("110111") || TipoEvento == QLatin1String("110140") ||
                        TipoEvento == QLatin1String("110150");
    QString id;
    if (TipoEvento == QLatin1String("110110"))
        id = QStringLiteral("ID110110") + ChaveNfe + sequencia;
    else if (formaB)
        id = QStringLiteral("ID") + TipoEvento + ChaveNfe + QStringLiteral("01");
    else
        id = QStringLiteral("ID") + TipoEvento + ChaveNfe + sequencia;
    // For these two types OrgaoRecepcao is not asked, so OrgaoRecepcaoEve has no effect on them.
    const bool orgaoNacional = TipoEvento == QLatin1String("110140") || TipoEvento == QLatin1String("110150");
    const QString detalhe = DetalheEvento(Descricao(TipoEvento));
    // The "@Versao@" marks are still in the text when it is handed to the connector.
    const QString info =
        QStringLiteral("<infEvento Id=\"%1\">").arg(id) +
        E(QStringLiteral("cOrgao"), orgaoNacional ? QStringLiteral("91") : OrgaoRecepcao()) +
        E(QStringLiteral("tpAmb"), QString::number(Ambiente)) + E(QStringLiteral("CNPJ"), Cnpj()) +
        E(QStringLiteral("chNFe"), ChaveNfe) +
        E(QStringLiteral("dhEvento"),
          FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss"), DtHrRequisicao) + SufixoFuso()) +
        E(QStringLiteral("tpEvento"), TipoEvento) +
        E(QStringLiteral("nSeqEvento"), formaB ? QStringLiteral("1") : QString::number(Sequencia)) +
        E(QStringLiteral("verEvento"), QStringLiteral("@Versao@")) +
        QStringLiteral("<detEvento versao=\"@Versao@\">") + detalhe + QStringLiteral("</detEvento></infEvento>");
    return QStringLiteral("<envEvento xmlns=\"%1\" versao=\"@Versao@\">").arg(kNamespaceNfe) +
           E(QStringLiteral("idLote"), FormatFloat(QStringLiteral("000000000000000"), Lote)) +
           QStringLiteral("<evento versao=\"@Versao@\">") + info + QStringLiteral("</evento></envEvento>");
}

// Keeping the copy is a best effort: exceptions are swallowed, and a folder or file that cannot be
// created just means no copy, so the result of the event stays untouched.
void TEvento::GuardaCopiaEnviada() const {
    try {
        if (XmlEnvio().isEmpty())
            return;
        const IXMLDocument documento = LoadXMLData(XmlEnvio());
        // Makes a clash of names unlikely when two events are sent in the same second; with equal
        // names the later copy would overwrite the earlier, as the file is truncated. The number
        // is padded to three digits, 7 becoming "007".
        const int n = QRandomGenerator::global()->bounded(700);
        const QString pasta = PastaTrabalho();
        if (!QDir().mkpath(pasta))
            return;
        QFile arquivo(pasta + FormatDateTime(QStringLiteral("yyyymmddhhnnss"), Now()) +
                      QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) + QStringLiteral("-eve.xml"));
        if (arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
            arquivo.write(documento->XML().toUtf8());
    } catch (const Exception&) {
    }
}

bool TEvento::Executa() {
    ChamaConector([&] {
        // Built inside the callable, so an error while building, such as a TpAutorizacao that is
        // no number, is raised within ChamaConector like one of the connector itself. Storing the
        // text first keeps it available even if the call then fails.
        xmlEnvioEvento_ = MontaXmlEvento();
        return ConectorNfe::EventoNfe(Chamada(), UrlEvento, xmlEnvioEvento_);
    });
    protocoloEvento_ = RetornaTagXML(xmlRetorno_, QStringLiteral("NfeProtocolo"), false);
    dtHrRecebimento_ = LeDtHrProcessamento(xmlRetorno_);
    Danfe = RetiraCDATA(RetornaTagXML(xmlRetorno_, QStringLiteral("NfceDanfe"), false));
    XmlCompactado = RetiraCDATA(RetornaTagXML(xmlRetorno_, QStringLiteral("NfceXmlComp"), false));
    // Must follow the lines above, as it works on the protocol and the compressed XML they have
    // just read.
    ExtraiProtocolo(protocoloEvento_, XmlCompactado);
    TrataRetorno();
    GuardaCopiaEnviada();
    return Sucesso();
}
