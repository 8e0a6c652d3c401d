/*
 * Runs the connector's queries and turns each reply into status, reason, detail and documents. A
 * command passes its call to ChamaConector, which leaves either the reply or a made-up error reply
 * in xmlRetorno_; the command then takes its own tags from it and calls TrataRetorno last, because
 * that step replaces the raw text. Sucesso judges the status that results. The free functions wrap
 * such calls for callers that want plain values instead of exceptions, and the print settings come
 * from the database instead of the connector.
 */
#include "fiscal/nfe/uNfeDMSServer.h"

#include "core/utils/QORUtils.h"
#include "core/utils/QORUtilsTexto.h"
#include "fiscal/nfe/NFeUtil.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/text/Exceptions.h"

namespace {

const QString kFormatoProcessamento = QStringLiteral("yyyy/mm/dd hh:nn:ss");

QString Tag(const QString& xml, const char* tag) {
    return RetornaTagXML(xml, QLatin1String(tag), false);
}

}  // namespace

void TNfeObjeto::SetCnpj(const QString& valor) {
    // The cut keeps the first 14 characters and counts punctuation too, so callers pass the bare
    // number.
    cnpj_ = PreencheTexto(valor.left(14), 14, true, QLatin1Char('0'));
}

QString TNfeObjeto::RespostaDeErro(const QString& motivo, const QString& detalhe) {
    QString texto = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><VornDmNfeRet>  <NfeStatus>@STATUS@</NfeStatus>  "
        "<NfeMotivo>@MOTIVO@</NfeMotivo>  <NfeDetalhe><![CDATA[@DETALHE@]]></NfeDetalhe></VornDmNfeRet>");
    // The detail goes in last, so markers that happen to stand in an exception's text are not
    // replaced. It sits in a CDATA section and needs no escaping, while the reason is inserted as
    // it is and must hold no markup.
    texto.replace(QStringLiteral("@STATUS@"), QStringLiteral("9000"), Qt::CaseInsensitive);
    texto.replace(QStringLiteral("@MOTIVO@"), motivo, Qt::CaseInsensitive);
    texto.replace(QStringLiteral("@DETALHE@"), detalhe, Qt::CaseInsensitive);
    return texto;
}

TChamadaConector TNfeObjeto::Chamada() const {
    return {Versao,          TipoServico,       UrlWebService,      Ambiente, CodigoUF, SerialCertificado,
            PathCertificado, PasswordCertificado};
}

void TNfeObjeto::ChamaConector(const std::function<QString()>& chamada, const QString& motivoErro) {
    try {
        // The lambda's whole body runs under this try, the building of its arguments included. The
        // error reply has the same tags as a real one, so the commands parse both along one path.
        xmlRetorno_ = chamada();
    } catch (const Exception& e) {
        xmlRetorno_ = RespostaDeErro(motivoErro, e.Message());
    }
}

void TNfeObjeto::TrataRetorno() {
    // The copy is needed because xmlRetorno_ may be replaced by the inner document below, while
    // the detail and both XML texts are still to be read from the outer reply.
    const QString copia = xmlRetorno_;
    status_ = Tag(xmlRetorno_, "NfeStatus");
    motivo_ = Tag(xmlRetorno_, "NfeMotivo");
    const QString s0 = status_;
    const QString m0 = motivo_;
    if (status_ == QLatin1String("9000"))
        motivo_ += QStringLiteral("]: ") + Tag(xmlRetorno_, "NfeDetalhe");
    // "0000" only says that the connector did its work. The authority's own status then takes its
    // place, from cStat of the enclosed document or, when there is none, from NfeCStat of the
    // reply.
    if (status_ == QLatin1String("0000")) {
        const QString compactado = RetiraCDATA(Tag(xmlRetorno_, "NfceXmlComp"));
        if (!compactado.isEmpty()) {
            const QString chave = Tag(xmlRetorno_, "NfeChave");
            xmlRetorno_ = compactado;
            // The model stands at characters 21 and 22 of the access key, after state (2), year
            // and month (4) and CNPJ (14). Only model "65" is decompressed here; when that fails,
            // the text is searched as it came.
            if (chave.mid(20, 2) == QLatin1String("65")) {
                try {
                    xmlRetorno_ = DescompactaXML(xmlRetorno_);
                } catch (const Exception&) {
                }
            }
            status_ = Tag(xmlRetorno_, "cStat");
            motivo_ = Tag(xmlRetorno_, "xMotivo");
        } else {
            status_ = Tag(xmlRetorno_, "NfeCStat");
            motivo_ = Tag(xmlRetorno_, "NfeXMotivo");
        }
        // Without an authority status the "0000" stays, which Sucesso accepts; TConsultaServico
        // rejects it by its length.
        if (status_.isEmpty())
            status_ = s0;
        if (motivo_.isEmpty())
            motivo_ = m0;
    }
    detalhe_ = RetiraCDATA(Tag(copia, "NfeDetalhe"));
    // From here on XmlRetorno gives the inner document and the reply's other tags are gone, so a
    // second call would find no status to read.
    xmlRetorno_ = RetiraCDATA(Tag(copia, "NfeXml"));
    xmlEnvio_ = RetiraCDATA(Tag(copia, "NfeEnv"));
}

void TNfeObjeto::ExtraiProtocolo(QString& Protocolo, const QString& XmlCompactado) {
    if (XmlCompactado.isEmpty())
        return;
    // A document that cannot be decompressed is searched as plain text. Its nProt replaces
    // whatever protocol the caller had already read.
    QString texto = XmlCompactado;
    try {
        texto = DescompactaXML(texto);
    } catch (const Exception&) {
    }
    Protocolo = Tag(texto, "nProt");
}

bool TNfeObjeto::Sucesso() const {
    // "100" passes, "9000" and an empty status fail. Other codes such as "204" pass as well, so
    // true means that an answer came, not that the authority accepted; the caller reads Status for
    // that.
    return !status_.isEmpty() && !status_.startsWith(QLatin1Char('9'));
}

TDateTime LeDtHrProcessamento(const QString& reply) {
    const QString texto = RetornaTagXML(reply, QStringLiteral("NfeDtHrProcessamento"), false);
    return texto.isEmpty() ? Now() : ConverteDataHoraXML(texto, kFormatoProcessamento);
}

bool TConsultaNFe::Executa() {
    ChamaConector([&] { return ConectorNfe::ConsultaNfe(Chamada(), UrlConsultaNfe, ChaveNfe); });
    protocolo_ = Tag(xmlRetorno_, "NfeProtocolo");
    // The key sent is overwritten by the key of the reply, so ChaveNfe must be set again before
    // another run.
    ChaveNfe = Tag(xmlRetorno_, "NfeChave");
    Danfe = RetiraCDATA(Tag(xmlRetorno_, "NfceDanfe"));
    UrlDanfe = RetiraCDATA(Tag(xmlRetorno_, "NfceUrl"));
    XmlCompactado = RetiraCDATA(Tag(xmlRetorno_, "NfceXmlComp"));
    // Runs after the NfeProtocolo read so that the protocol inside the document wins when there is
    // one.
    ExtraiProtocolo(protocolo_, XmlCompactado);
    dtHrProcessamento_ = LeDtHrProcessamento(xmlRetorno_);
    TrataRetorno();
    return Sucesso();
}

bool TConsultaServico::Executa() {
    ChamaConector([&] { return ConectorNfe::ConsultaStatus(Chamada(), UrlConsultaServico); });
    TrataRetorno();
    // "107" passes; "0000", left when the authority gave no code, has four characters and fails,
    // and so does "999" through Sucesso.
    return Status().size() == 3 && Sucesso();
}

// The settings are queried during construction, so the connection must be usable by then; the
// object does not own it.
TImprimeDanfe::TImprimeDanfe(int PEmpresa, int PRevenda, TSQLConnection* PConexao, const QString& PChaveNfe)
    : empresa_(PEmpresa), revenda_(PRevenda), chaveNfe_(PChaveNfe), consulta_(std::make_unique<TSQLDataSet>()) {
    consulta_->SetSQLConnection(PConexao);
    consulta_->GetMetadata = false;
    CarregaParametros();
}

// Defined here because the header only declares TSQLDataSet, and the unique_ptr needs the complete
// type to delete it.
TImprimeDanfe::~TImprimeDanfe() = default;

void TImprimeDanfe::CarregaParametros() {
    consulta_->Close();
    consulta_->SetCommandText(
        QStringLiteral("select LOGOMARCA, USAR_4DECIMAIS_PECAS   from GER_REVENDA  where EMPRESA = %1   and REVENDA = %2")
            .arg(empresa_)
            .arg(revenda_));
    consulta_->Open();
    // A null logo leaves logotipo_ empty, and only an exact "S" turns the four decimals on.
    if (!consulta_->FieldByName(QStringLiteral("LOGOMARCA")).IsNull())
        logotipo_ = consulta_->FieldByName(QStringLiteral("LOGOMARCA")).AsString();
    utiliza4Decimais_ = consulta_->FieldByName(QStringLiteral("USAR_4DECIMAIS_PECAS")).AsString() == QLatin1String("S");
    consulta_->Close();
}

void ConsultaStatusServico(const QString& Versao, const QString& UrlConsultaServico, int Ambiente, int CodigoUF,
                           const QString& UrlWebService, const QString& Cnpj, const QString& SerialCertificado,
                           const QString& PathCertificado, const QString& PasswordCertificado,
                           const QString& TipoServico, QString& Status, QString& Motivo) {
    TConsultaServico consulta;
    consulta.UrlConsultaServico = UrlConsultaServico;
    consulta.Ambiente = Ambiente;
    consulta.CodigoUF = CodigoUF;
    consulta.UrlWebService = UrlWebService;
    consulta.SetCnpj(Cnpj);
    consulta.SerialCertificado = SerialCertificado;
    consulta.TipoServico = TipoServico;
    consulta.PathCertificado = PathCertificado;
    consulta.PasswordCertificado = PasswordCertificado;
    consulta.Versao = Versao;
    try {
        // The result is dropped, since callers judge by Status. A failed connector call already
        // arrives as "9000" without an exception; the catch covers what the parsing may throw, and
        // the outputs then hold what had been read so far.
        consulta.Executa();
    } catch (const Exception&) {
    }
    Status = consulta.Status();
    Motivo = consulta.Motivo();
}

bool VerificaAcessoInternet(const QString& TipoUtilizacao, const QString& UrlIntegracao, QString& Erro) {
    Erro.clear();
    try {
        // False with an empty Erro means that the connector answered something other than "S";
        // false with a text means that the call itself failed.
        return ConectorNfe::AcessoInternet(TipoUtilizacao, UrlIntegracao) == QLatin1String("S");
    } catch (const Exception& e) {
        Erro = QStringLiteral("Erro ao executar módulo [VornDmsNfeCon]: ") + e.Message();
        return false;
    }
}
