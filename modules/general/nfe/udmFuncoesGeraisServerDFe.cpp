/*
 * Asks the distribution services for documents from a given NSU on, records the accepted ones in
 * FAT_NFE_DOWNLOAD and stores the XML of whole ones in FAT_XMLNFE_RECEBIDO. Both downloads run the
 * same course: IniciaDownload settles the CNPJ, the root switch and the starting NSU, PercorreLote
 * walks the answer, a handler picked by schema name fills a TLinhaDownload, and AvancaContador
 * moves the branch's counter. The counter has to come last: an exception inside the lot then skips
 * that update, and a later run can ask for the same documents again.
 */
#include "modules/general/nfe/udmFuncoesGeraisServerDFe.h"

#include <QFile>
#include <optional>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "fiscal/bindings/cte300/procCTe_v300.h"
#include "fiscal/bindings/cte300/uDadosCTe.h"
#include "fiscal/bindings/dfe/resNFe_v100.h"
#include "fiscal/bindings/dfe/retDistCTeInt_v100.h"
#include "fiscal/bindings/dfe/retDistDFeInt_v100.h"
#include "fiscal/bindings/nfe310/procNFe_v310.h"
#include "fiscal/nfe/NFeUtil.h"
#include "fiscal/nfe/uNfeDMSDistribuicao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "modules/general/nfe/uConsultaNfe.h"
#include "modules/general/nfe/udmFuncoesGeraisServerNfe.h"
#include "modules/general/session/udmGeralServer.h"
#include "platform/sql/FirstRow.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/NumberText.h"

namespace NfeServer {

namespace {

// These names key the counter rows in GER_NUMERADOR, so NF-e and CT-e advance through separate NSU
// sequences. The documents of both kinds are recorded in FAT_NFE_DOWNLOAD.
const QString kTabelaNFe = QStringLiteral("FAT_NFE_DOWNLOAD");
const QString kTabelaCTe = QStringLiteral("FAT_CTE_DOWNLOAD");

// The branch's last NSU; the counter row is created with 0 when missing. Another workstation's
// download may create it at the same moment: its row stands and is read.
qint64 LeContador(int empresa, int revenda, const QString& tabela) {
    const TParams chave = ParametrosNfe({{QStringLiteral("EMPRESA"), empresa},
                                         {QStringLiteral("REVENDA"), revenda},
                                         {QStringLiteral("TABELA"), tabela}});
    const QString sql = QStringLiteral(
        "select PROXIMO_NUMERO from GER_NUMERADOR where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
        "and NUMERADOR = 'ULTIMO_NSU' and TABELA = :TABELA");
    // The optional keeps a missing row apart from a stored 0, since only the missing row may lead
    // to an insert. The same read is used again after a lost insert.
    const auto le = [&]() -> std::optional<qint64> {
        auto cursor = dmConexao->SQLConnection->OpenCursor(sql, &chave);
        if (!cursor->Next())
            return std::nullopt;
        return cursor->Value(0).toLongLong();
    };
    if (const std::optional<qint64> nsu = le())
        return *nsu;
    // The values are spliced in because the statement is passed on as plain text; they are two
    // integers and one of the table names above.
    const QString cria = QStringLiteral("INSERT INTO GER_NUMERADOR   (EMPRESA, REVENDA, NUMERADOR, TABELA, "
                                        "PROXIMO_NUMERO)    VALUES(%1, %2, 'ULTIMO_NSU', '%3', 0)")
                             .arg(empresa)
                             .arg(revenda)
                             .arg(tabela);
    // True means this call created the row, so its value is known to be 0. Otherwise the row came
    // from elsewhere and has to be read.
    if (InsertFirstRow(*dmConexao->SQLConnection, cria))
        return 0;
    const std::optional<qint64> nsu = le();
    // The insert found the row taken, yet the second read does not see it. Guessing 0 would
    // restart the download from the beginning, so this raises a conflict; RaiseConflict must not
    // return, because nsu is dereferenced right after.
    if (!nsu) {
        dmConexao->SQLConnection->RaiseConflict(
            QStringLiteral("O numerador ULTIMO_NSU.%1 foi criado por outra estação durante esta transação "
                           "(tabela GER_NUMERADOR)")
                .arg(tabela));
    }
    return *nsu;
}

void AvancaContador(int empresa, int revenda, const QString& tabela, qint64 nsu) {
    // The counter only moves forward: with 500 stored, a download restarted at 300 that ends at
    // 350 leaves 500 in place. The read also creates a missing row, so the update below has one to
    // change.
    if (nsu <= LeContador(empresa, revenda, tabela))
        return;
    ExecutaNfe(QStringLiteral("UPDATE GER_NUMERADOR    SET PROXIMO_NUMERO = %1 WHERE EMPRESA = %2   AND REVENDA = %3"
                              "   AND NUMERADOR = 'ULTIMO_NSU'   AND TABELA = '%4'")
                   .arg(nsu)
                   .arg(empresa)
                   .arg(revenda)
                   .arg(tabela),
               TParams());
}

// Only the exact value "S" turns the switch on in IniciaDownload, so a missing branch or a null
// leaves it off.
QString RaizCnpj(int empresa, int revenda) {
    return ValorNfe(QStringLiteral("select DOWNLOAD_RAIZ_CNPJ from GER_REVENDA where EMPRESA = :EMPRESA and "
                                   "REVENDA = :REVENDA"),
                    ParametrosNfe({{QStringLiteral("EMPRESA"), empresa}, {QStringLiteral("REVENDA"), revenda}}));
}

// The first eight characters of a CNPJ identify the company and the rest the establishment, so two
// branches that differ only from the ninth character on match. Two empty texts match as well,
// which a caller has to rule out where it matters.
bool MesmaRaiz(const QString& a, const QString& b) {
    return a.left(8) == b.left(8);
}

// Searches under the branch Aplicacao holds. AtualizaBaixado and InsereBaixado use the same three
// key values, and they have to stay alike or the check would no longer describe the row being
// written.
bool JaBaixado(const QString& chave) {
    return !ValorNfe(QStringLiteral("select CHAVE_NFE from FAT_NFE_DOWNLOAD where EMPRESA = :EMPRESA and "
                                    "REVENDA = :REVENDA and CHAVE_NFE = :CHAVE_NFE"),
                     ParametrosNfe({{QStringLiteral("EMPRESA"), Aplicacao->Empresa},
                                    {QStringLiteral("REVENDA"), Aplicacao->Revenda},
                                    {QStringLiteral("CHAVE_NFE"), chave}}))
                .isEmpty();
}

// The key alone decides, without the branch: a document stored while one branch was downloading is
// not stored again for another.
bool JaRecebido(const QString& chave) {
    return !ValorNfe(QStringLiteral("select CHAVE_NFE from FAT_XMLNFE_RECEBIDO where CHAVE_NFE = :CHAVE_NFE"),
                     ParametrosNfe({{QStringLiteral("CHAVE_NFE"), chave}}))
                .isEmpty();
}

// Rewrites the NSU of a row already there (and marks it downloaded when the document is whole).
void AtualizaBaixado(const QString& chave, qint64 nsu, bool completo) {
    // A summary leaves NFE_DOWNLOAD untouched instead of clearing it, so one that arrives after
    // the whole document does not undo its 'S'.
    ExecutaNfe(QStringLiteral("UPDATE FAT_NFE_DOWNLOAD    SET NSU = %1").arg(nsu) +
                   (completo ? QStringLiteral(",        NFE_DOWNLOAD = 'S' ") : QStringLiteral(" ")) +
                   QStringLiteral(" WHERE EMPRESA = :EMPRESA    AND REVENDA = :REVENDA    AND CHAVE_NFE = :CHAVE_NFE"),
               ParametrosNfe({{QStringLiteral("EMPRESA"), Aplicacao->Empresa},
                              {QStringLiteral("REVENDA"), Aplicacao->Revenda},
                              {QStringLiteral("CHAVE_NFE"), chave}}));
}

// One row for FAT_NFE_DOWNLOAD, filled alike from a whole NF-e, a summary or a CT-e, so that
// RegistraBaixado needs to know nothing of the XML layouts.
struct TLinhaDownload {
    QString Chave;
    qint64 Numero = 0;
    qint64 Serie = 0;
    double Valor = 0;
    TDateTime Emissao = 0;
    QString Status;
    QString Modelo;  // CT-e only
    QString Cnpj, IE, Razao;
    qint64 NSU = 0;
    // False only for summaries; it decides whether the row is marked as downloaded.
    bool Completo = true;
};

void InsereBaixado(const TLinhaDownload& l, bool cte) {
    // The parameters are built by hand because ParametrosNfe has no date type: DT_EMISSAO has to
    // be bound as a date and time.
    TParams p;
    p.CreateParam(ftFMTBcd, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    p.CreateParam(ftFMTBcd, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    p.CreateParam(ftString, QStringLiteral("CHAVE_NFE")).SetAsString(l.Chave);
    p.CreateParam(ftFMTBcd, QStringLiteral("NRO_DOCUMENTO")).SetAsInteger(l.Numero);
    p.CreateParam(ftFMTBcd, QStringLiteral("SERIE_DOCUMENTO")).SetAsInteger(l.Serie);
    p.CreateParam(ftFloat, QStringLiteral("VAL_DOCUMENTO")).SetAsFloat(l.Valor);
    p.CreateParam(ftDateTime, QStringLiteral("DT_EMISSAO")).SetAsDateTime(l.Emissao);
    p.CreateParam(ftString, QStringLiteral("STATUS_DOCTO")).SetAsString(l.Status);
    // The CT-e model needs its parameter, its column and its placeholder together; all three
    // depend on this same flag.
    if (cte)
        p.CreateParam(ftString, QStringLiteral("COD_MODELO_NF_USOFISCAL")).SetAsString(l.Modelo);
    p.CreateParam(ftString, QStringLiteral("CNPJ_EMITENTE")).SetAsString(l.Cnpj);
    p.CreateParam(ftString, QStringLiteral("IE_EMITENTE")).SetAsString(l.IE);
    p.CreateParam(ftString, QStringLiteral("RAZAO_SOCIAL")).SetAsString(l.Razao);
    p.CreateParam(ftFMTBcd, QStringLiteral("NSU")).SetAsInteger(l.NSU);
    const QString modelo = cte ? QStringLiteral("COD_MODELO_NF_USOFISCAL, ") : QString();
    const QString modeloValor = cte ? QStringLiteral(":COD_MODELO_NF_USOFISCAL, ") : QString();
    // For a summary the NFE_DOWNLOAD column is left out of the insert altogether; AtualizaBaixado
    // sets it to 'S' when the whole document arrives later.
    ExecutaNfe(QStringLiteral("insert into FAT_NFE_DOWNLOAD  (EMPRESA, REVENDA, CHAVE_NFE, NRO_DOCUMENTO, "
                              "SERIE_DOCUMENTO, VAL_DOCUMENTO, DT_EMISSAO,   STATUS_DOCTO, ") +
                   modelo + QStringLiteral("CNPJ_EMITENTE, IE_EMITENTE, RAZAO_SOCIAL, NSU") +
                   (l.Completo ? QStringLiteral(", NFE_DOWNLOAD)") : QStringLiteral(")")) +
                   QStringLiteral(" values (:EMPRESA, :REVENDA, :CHAVE_NFE, :NRO_DOCUMENTO, :SERIE_DOCUMENTO, "
                                  ":VAL_DOCUMENTO, :DT_EMISSAO, :STATUS_DOCTO, ") +
                   modeloValor + QStringLiteral(":CNPJ_EMITENTE, :IE_EMITENTE, :RAZAO_SOCIAL, :NSU") +
                   (l.Completo ? QStringLiteral(", 'S')") : QStringLiteral(")")),
               p);
}

// Makes repeated downloads harmless for the key: a known document gets its new NSU, and its 'S' if
// whole, while its other columns keep what the first insert wrote.
void RegistraBaixado(const TLinhaDownload& linha, bool cte) {
    if (JaBaixado(linha.Chave))
        AtualizaBaixado(linha.Chave, linha.NSU, linha.Completo);
    else
        InsereBaixado(linha, cte);
}

// Callers fill this with a braced list, so the order of the fields is part of the contract; the
// six texts in a row would accept a swap without a compile error.
struct TLinhaRecebido {
    QString Chave, CnpjEmissor, Numero, Serie, CnpjDestinatario, Xml;
    TDateTime Emissao = 0;
    double Valor = 0;
};

void InsereRecebido(const TLinhaRecebido& l, TJSONCallback* cbPfMensagem) {
    // The number is requested just before the insert, so callers test JaRecebido first and ask for
    // none when the document is already stored.
    const qint64 sequencia = dmGeralServer->BuscaProximoNumero(1, 1, QStringLiteral("FAT_XMLNFE_RECEBIDO"),
                                                               QStringLiteral("SEQUENCIA"), cbPfMensagem, 1);
    TParams p;
    p.CreateParam(ftFMTBcd, QStringLiteral("SEQUENCIA")).SetAsInteger(sequencia);
    p.CreateParam(ftString, QStringLiteral("CHAVE_NFE")).SetAsString(l.Chave);
    p.CreateParam(ftString, QStringLiteral("CNPJ_EMISSOR")).SetAsString(l.CnpjEmissor);
    p.CreateParam(ftString, QStringLiteral("NUMERO_NOTA_FISCAL")).SetAsString(l.Numero);
    p.CreateParam(ftString, QStringLiteral("SERIE_NOTA_FISCAL")).SetAsString(l.Serie);
    p.CreateParam(ftDateTime, QStringLiteral("DTA_EMISSAO")).SetAsDateTime(l.Emissao);
    p.CreateParam(ftString, QStringLiteral("CNPJ_DESTINATARIO")).SetAsString(l.CnpjDestinatario);
    p.CreateParam(ftFloat, QStringLiteral("VAL_NOTA")).SetAsFloat(l.Valor);
    // Bound as a memo because this is the entire XML document.
    p.CreateParam(ftMemo, QStringLiteral("XML_NOTA")).SetAsString(l.Xml);
    ExecutaNfe(QStringLiteral("insert into FAT_XMLNFE_RECEBIDO (SEQUENCIA, CHAVE_NFE, CNPJ_EMISSOR, "
                              "NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, DTA_EMISSAO, CNPJ_DESTINATARIO, VAL_NOTA, "
                              "XML_NOTA) values (:SEQUENCIA, :CHAVE_NFE, :CNPJ_EMISSOR, :NUMERO_NOTA_FISCAL, "
                              ":SERIE_NOTA_FISCAL, :DTA_EMISSAO, :CNPJ_DESTINATARIO, :VAL_NOTA, :XML_NOTA)"),
               p);
}

// The service sends the NSU as text padded with zeros, so "000000000000123" gives 123. Empty or
// unreadable text gives 0, which AvancaContador never takes as an advance on a counter that starts
// at 0.
qint64 Nsu(const QString& texto) {
    bool ok = false;
    const qint64 valor = texto.trimmed().toLongLong(&ok);
    return ok ? valor : 0;
}

// Positions count from 1, as in the layout of the access key, while mid counts from 0: start 23
// with length 3 reads characters 23 to 25, the series. A key too short for the range gives 0.
qint64 Posicao(const QString& chave, int inicio, int tamanho) {
    return chave.mid(inicio - 1, tamanho).toLongLong();
}

// A full NF-e: registered unless it is the company's own and the root switch is off.
void ProcessaProcNFe(const QString& xml, qint64 nsu, const QString& cnpj, bool raiz, TJSONCallback* cb) {
    procNFe_v310::IXMLTNfeProc proc;
    // Content that does not load as a processed NF-e is passed over without a row, and the rest of
    // the lot goes on; its NSU still counts in PercorreLote.
    try {
        proc = procNFe_v310::GetnfeProc(LoadXMLData(xml));
    } catch (const Exception&) {
        return;
    }
    const QString emitente = proc.Get_NFe().Get_infNFe().Get_emit().Get_CNPJ();
    if (MesmaRaiz(emitente, cnpj) && !raiz)
        return;
    TNotaFiscalEletronica nota;
    QString erro;
    // A failure here does not drop the document. The text in erro only keeps the XML out of
    // FAT_XMLNFE_RECEBIDO further down, and the download row is still registered.
    try {
        XMLToNotaFiscal(xml, nota, erro);
    } catch (const Exception& e) {
        erro = e.Message();
    }
    TLinhaDownload linha;
    // The key comes from the authorization protocol; number and series are cut out of it, while
    // value, date and issuer come from the parsed note.
    linha.Chave = proc.Get_protNFe().Get_infProt().Get_chNFe();
    linha.Numero = Posicao(linha.Chave, 26, 9);
    linha.Serie = Posicao(linha.Chave, 23, 3);
    linha.Valor = nota.TotalICMS->vNF;
    linha.Emissao = nota.Identificacao->dhEmi;
    linha.Status = QStringLiteral("1");
    linha.Cnpj = nota.Emitente->CNPJ;
    linha.IE = nota.Emitente->IE;
    linha.Razao = nota.Emitente->xNome;
    linha.NSU = nsu;
    RegistraBaixado(linha, false);
    // The two tables are checked separately, because a key new to this branch may already have
    // been received under another one.
    if (!JaRecebido(linha.Chave) && erro.isEmpty()) {
        InsereRecebido({linha.Chave, linha.Cnpj, QString::number(qint64(nota.Identificacao->nNF)),
                        QString::number(nota.Identificacao->serie), Aplicacao->CNPJ, xml, linha.Emissao,
                        linha.Valor},
                       cb);
    }
}

void ProcessaResumo(const QString& xml, qint64 nsu, const QString& cnpj, bool raiz) {
    // There is no catch here, unlike for the whole NF-e: a summary that fails to load ends the
    // download before the counter is advanced.
    const resNFe_v100::IXMLResNFe resumo = resNFe_v100::GetresNFe(LoadXMLData(xml));
    // An issuer is identified by either a CNPJ or a CPF, so joining the two gives the one that is
    // present.
    const QString documento = resumo.Get_CNPJ() + resumo.Get_CPF();
    if (MesmaRaiz(documento, cnpj) && !raiz)
        return;
    TLinhaDownload linha;
    linha.Chave = resumo.Get_chNFe();
    linha.Numero = Posicao(linha.Chave, 26, 9);
    linha.Serie = Posicao(linha.Chave, 23, 3);
    // The XML writes decimals with a point, so it is swapped for the separator the conversion
    // expects: "1234.56" becomes "1234,56" where that is a comma. Unreadable text gives 0.
    linha.Valor = StrToFloatDef(QString(resumo.Get_vNF()).replace(QLatin1Char('.'), FormatSettings().DecimalSeparator), 0);
    linha.Emissao = DataEmissaoResumo(resumo.Get_dhEmi());
    linha.Status = resumo.Get_cSitNFe();
    linha.Cnpj = documento;
    linha.IE = resumo.Get_IE();
    linha.Razao = resumo.Get_xNome();
    linha.NSU = nsu;
    // The summary carries no full XML, so the row goes in without the downloaded mark and nothing
    // is stored in FAT_XMLNFE_RECEBIDO.
    linha.Completo = false;
    RegistraBaixado(linha, false);
}

// The NSU of the lot's last document, else the answer's own.
template <typename TResposta>
qint64 PercorreLote(const TResposta& resposta, const std::function<void(const QString&, const QString&, qint64)>& trata) {
    // This value survives only when the lot is empty. With an answer NSU of 120 and documents 118
    // and 119, the result is 119.
    qint64 nsu = Nsu(resposta.Get_ultNSU());
    const auto lote = resposta.Get_loteDistDFeInt();
    for (int i = 0; i < lote.Count(); ++i) {
        const auto doc = lote.Get_docZip(i);
        // Taken before the handler looks at the schema, so documents that no handler wants still
        // move the position on. The last one wins, not the highest, which relies on the lot coming
        // in ascending order.
        nsu = Nsu(doc.Get_NSU());
        trata(doc.Get_schema(), doc.Text(), nsu);
    }
    return nsu;
}

template <typename TObjeto>
void PreparaDistribuicao(TObjeto& objeto, qint64 nsu) {
    PreparaObjetoNfe(objeto);
    objeto.ultNSU = int(nsu);
    // The answers are read with the v100 bindings, so this version and those bindings have to
    // change together.
    objeto.Versao = QStringLiteral("1.00");
}

// What both downloads start from: the CNPJ that decides what is registered, the root switch and
// the NSU asked from.
struct TInicioDownload {
    QString Cnpj;
    bool Raiz = false;
    qint64 Nsu = 0;
};

TInicioDownload IniciaDownload(int empresa, int revenda, int pNSU, const QString& pCNPJ, const QString& tabela) {
    TInicioDownload inicio;
    inicio.Cnpj = pCNPJ.isEmpty() ? Aplicacao->CNPJ : pCNPJ;
    inicio.Raiz = RaizCnpj(empresa, revenda) == QLatin1String("S");
    // Read even when the caller gives an NSU, which also makes sure that the counter row exists.
    inicio.Nsu = LeContador(empresa, revenda, tabela);
    // 0 stands for no choice by the caller, so a download from the very start cannot be asked for
    // through pNSU once the counter has advanced.
    if (pNSU != 0)
        inicio.Nsu = pNSU;
    return inicio;
}

QString LeArquivo(const QString& caminho, bool juntaLinhas) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível ler o arquivo [%1].").arg(caminho));
    QString texto = QString::fromUtf8(arquivo.readAll());
    // Joining the lines matters for a saved service answer: DescompactaDocZip decodes strictly,
    // and a line break inside the Base64 text would make it fail.
    if (juntaLinhas)
        texto.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return texto;
}

void ProcessaCTe(const QString& conteudo, qint64 nsu, const QString& cnpj, bool raiz, TJSONCallback* cb) {
    // A configured document file takes the place of the content of each CT-e in the lot, and the
    // content received is then not decoded at all.
    const QString xml = ArquivosTesteCTe().Documento.isEmpty() ? DescompactaDocZip(conteudo)
                                                               : LeArquivo(ArquivosTesteCTe().Documento, false);
    procCTe_v300::IXMLCteProc proc;
    // As with the NF-e, a document that does not load is skipped and the lot goes on.
    try {
        proc = procCTe_v300::GetcteProc(LoadXMLData(xml));
    } catch (const Exception&) {
        return;
    }
    const TDadosCTe dados = LeDadosCTe(proc);
    const QString tomador = dados.OrigemTomador == TTomadorCTe::Nenhum ? QString() : dados.Tomador;
    // Here the root switch widens the choice, where for NF-e it lifts an exclusion: the payer must
    // be the CNPJ itself or, with the switch on, share its first eight characters. The test for an
    // empty payer is needed because MesmaRaiz finds two empty texts equal.
    if (!(tomador == cnpj || (MesmaRaiz(tomador, cnpj) && !tomador.isEmpty() && raiz)))
        return;
    TLinhaDownload linha;
    linha.Chave = dados.Chave;
    // Number and series come from the document's own fields, not from positions in the key as for
    // NF-e.
    linha.Numero = dados.Numero.toLongLong();
    linha.Serie = dados.Serie.toLongLong();
    linha.Valor = ConverteValorXML(dados.ValorPrestacao);
    linha.Emissao = DataEmissaoResumo(dados.DataEmissao);
    linha.Status = QStringLiteral("1");
    linha.Modelo = dados.Modelo;
    linha.Cnpj = dados.CNPJEmitente;
    linha.IE = dados.IEEmitente;
    linha.Razao = dados.NomeEmitente;
    linha.NSU = nsu;
    RegistraBaixado(linha, true);
    if (!JaRecebido(linha.Chave)) {
        // The received row keeps only the day of issue, while the download row above keeps the
        // time as well.
        InsereRecebido({linha.Chave, linha.Cnpj, dados.Numero, dados.Serie, tomador, dados.XML,
                        DateOf(DataEmissaoResumo(dados.DataEmissao)),
                        linha.Valor},
                       cb);
    }
}

}  // namespace

TArquivosTesteCTe& ArquivosTesteCTe() {
    // A single instance for the whole program, created on first use. The reference lets callers
    // set the paths, and while these are empty the downloads use the real service.
    static TArquivosTesteCTe arquivos;
    return arquivos;
}

double ConverteValorXML(const QString& Valor) {
    QString texto = Valor;
    // Commas are dropped first, so that the one put in place of the point is the only one left:
    // "1,234.56" becomes "1234,56". The conversion needs the comma as decimal separator and gives
    // 0 for text it cannot read.
    texto.remove(QLatin1Char(',')).replace(QLatin1Char('.'), QLatin1Char(','));
    return StrToFloatDef(texto, 0);
}

TDateTime DataEmissaoResumo(const QString& dhEmi) {
    // Rearranges the ISO text by position: "2020-01-31T08:15:00-03:00" becomes "31/01/2020
    // 08:15:00". The offset at the end is cut off, so the time stays as the issuer wrote it.
    const QString texto = dhEmi.mid(8, 2) + QLatin1Char('/') + dhEmi.mid(5, 2) + QLatin1Char('/') + dhEmi.mid(0, 4) +
                          QLatin1Char(' ') + dhEmi.mid(11, 8);
    // Works on a copy, so the fixed day, month, year order does not depend on the regional
    // settings and does not change them for others.
    TFormatSettings formato = FormatSettings();
    formato.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    formato.DateSeparator = QLatin1Char('/');
    TDateTime valor = 0;
    // An unreadable or empty date gives the current moment, so the result does not show that the
    // parse failed.
    return TryStrToDateTime(texto, valor, formato) ? valor : Now();
}

QString DescompactaDocZip(const QString& conteudo) {
    // The content is gzip data in Base64. Decoding is strict, so blanks around the text are
    // trimmed first; otherwise they would count as errors.
    const auto bytes = QByteArray::fromBase64Encoding(conteudo.trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        throw EConvertError(QStringLiteral("Documento da distribuição não está em Base64."));
    return QString::fromUtf8(DescompactaGzip(*bytes));
}

bool DistribuicaoDFe(int pEmpresa, int pRevenda, int pNSU, TJSONCallback* cbPfMensagem, QString& pStatus,
                     QString& pMotivo, const QString& pCNPJ) {
    const TInicioDownload inicio = IniciaDownload(pEmpresa, pRevenda, pNSU, pCNPJ, kTabelaNFe);
    const QString& cnpj = inicio.Cnpj;
    const bool raiz = inicio.Raiz;
    qint64 nsu = inicio.Nsu;
    TDistribuicaoDFe distribuicao;
    PreparaDistribuicao(distribuicao, nsu);
    distribuicao.urlDistribuicaoDFe = Aplicacao->WsNfeDistribuicaoDFe;
    // The destructor hands status and reason to the caller on every way out, also when a document
    // in the lot raises. It holds references, so devolve has to be declared after distribuicao to
    // be destroyed before it.
    struct TDevolve {
        TDistribuicaoDFe& d;
        QString& s;
        QString& m;
        ~TDevolve() {
            s = d.Status();
            m = d.Motivo();
        }
    } devolve{distribuicao, pStatus, pMotivo};
    // Any other status leaves the counter alone. The function still returns true, so callers learn
    // the outcome from pStatus and pMotivo.
    if (distribuicao.Executa() && distribuicao.Status() == QLatin1String("138")) {
        const auto resposta = retDistDFeInt_v100::GetretDistDFeInt(LoadXMLData(distribuicao.XmlRetorno()));
        nsu = PercorreLote(resposta, [&](const QString& schema, const QString& conteudo, qint64 atual) {
            // Matching part of the schema name accepts any layout version after the underscore.
            // Other schemas are ignored, though their NSU still counts.
            if (schema.contains(QLatin1String("procNFe_")))
                ProcessaProcNFe(DescompactaDocZip(conteudo), atual, cnpj, raiz, cbPfMensagem);
            else if (schema.contains(QLatin1String("resNFe_")))
                ProcessaResumo(DescompactaDocZip(conteudo), atual, cnpj, raiz);
        });
        // Reached only after the whole lot went through. If a document raised, the next run from
        // the counter meets the same lot, and the rows already there are updated, not inserted
        // twice.
        AvancaContador(pEmpresa, pRevenda, kTabelaNFe, nsu);
    }
    return true;
}

bool DistribuicaoCTe(int pEmpresa, int pRevenda, int pNSU, TJSONCallback* cbPfMensagem, QString& pStatus,
                     QString& pMotivo, const QString& pCNPJ) {
    const TInicioDownload inicio = IniciaDownload(pEmpresa, pRevenda, pNSU, pCNPJ, kTabelaCTe);
    const QString& cnpj = inicio.Cnpj;
    const bool raiz = inicio.Raiz;
    qint64 nsu = inicio.Nsu;
    QString xml;
    TDistribuicaoCTe distribuicao;
    const QString arquivo = ArquivosTesteCTe().Retorno;
    // With an answer file configured and present, the service is not called; a path to a file that
    // does not exist falls back to the real request.
    if (!arquivo.isEmpty() && QFile::exists(arquivo)) {
        xml = LeArquivo(arquivo, true);
        pStatus = QStringLiteral("TESTE");
        pMotivo = QStringLiteral("Leitura de arquivo para testes realizada a partir do [") + arquivo +
                  QLatin1Char(']');
    } else {
        PreparaDistribuicao(distribuicao, nsu);
        distribuicao.urlDistribuicaoCTe = Aplicacao->WsNfeDistribuicaoCTe;
        const bool ok = distribuicao.Executa();
        // Copied before the lot is processed, so the caller has them even if a document raises
        // later.
        pStatus = distribuicao.Status();
        pMotivo = distribuicao.Motivo();
        if (!ok || distribuicao.Status() != QLatin1String("138"))
            return true;
        xml = distribuicao.XmlRetorno();
    }
    // A saved answer follows the same path as a real one from here on, including the rows written
    // and the counter.
    const auto resposta = retDistCTeInt_v100::GetretDistDFeInt(LoadXMLData(xml));
    nsu = PercorreLote(resposta, [&](const QString& schema, const QString& conteudo, qint64 atual) {
        // The content is passed on still packed, because ProcessaCTe decides whether to unpack it
        // or read the configured file.
        if (schema.contains(QLatin1String("procCTe_")))
            ProcessaCTe(conteudo, atual, cnpj, raiz, cbPfMensagem);
    });
    // Moves the CT-e counter alone; the one for NF-e keeps its own position.
    AvancaContador(pEmpresa, pRevenda, kTabelaCTe, nsu);
    return true;
}

}  // namespace NfeServer
