/*
 * Ties a returned item to the stored invoices it came from, first in an in-memory list and then in
 * FAT_MOVIMENTO_ITEM_DEVOLUCAO. The list and its row counter live in TOpcoesItemXML, so the steps
 * share state through it: the list is created once, restarted for an import, filled item by item
 * from the NF-e keys the XML references, and written out at the end. Writing joins a transaction
 * that is already open or runs one of its own. That choice decides how a refused row is reported:
 * as an exception to the transaction's owner, or as a logged failure and a false result.
 */
#include "import/uImportaItemDevolucao.h"

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/uImportaItemApoio.h"
#include "import/uImportaItemXML.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"

// The caller owns the returned dataset; the other functions here reach it through the pointer in
// opcoes, so it has to outlive them. Invoice numbers are float fields and are cast back to 64-bit
// integers when the rows are written.
std::unique_ptr<TClientDataSet> CriaListaDevolucao() {
    auto lista = std::make_unique<TClientDataSet>();
    const struct {
        const char* nome;
        TFieldType tipo;
        int tamanho;
    } campos[] = {
        {"CONTA_NOTA_DEVOL", ftInteger, 0},
        {"EMPRESA", ftInteger, 0},
        {"REVENDA", ftInteger, 0},
        {"NUMERO_NOTA_FISCAL", ftFloat, 0},
        {"SERIE_NOTA_FISCAL", ftString, 5},
        {"TIPO_TRANSACAO", ftString, 3},
        {"CONTADOR", ftInteger, 0},
        {"ORDEM", ftInteger, 0},
        {"ITEM_ESTOQUE", ftInteger, 0},
        {"NF_REFERENCIAL_NOTA", ftFloat, 0},
        {"NF_REFERENCIAL_SERIE", ftString, 5},
        {"NF_REFERENCIAL_TRANSACAO", ftString, 3},
        {"NF_REFERENCIAL_CONTADOR", ftInteger, 0},
        {"NFE_REFERENCIAL_CHAVE_ACESSO", ftString, 44},
    };
    for (const auto& campo : campos) {
        lista->FieldDefs.Add(QString::fromLatin1(campo.nome), campo.tipo, campo.tamanho);
    }
    // Fields and index are defined before CreateDataSet, which builds the dataset from these
    // definitions. With IDX_CHAVE active, a walk from First to Eof follows the order in which the
    // links were numbered.
    lista->IndexDefs.Add(QStringLiteral("IDX_CHAVE"), QStringLiteral("CONTA_NOTA_DEVOL"), 0);
    lista->SetIndexName(QStringLiteral("IDX_CHAVE"));
    lista->CreateDataSet();
    return lista;
}

// The counter goes back to 0 even when the list is missing or closed, so the next link collected
// is number 1.
void IniciaListaDevolucao(TOpcoesItemXML& opcoes) {
    opcoes.iPvContaNotaDevol = 0;
    if (opcoes.cdsItemDevolucao && opcoes.cdsItemDevolucao->Active()) {
        opcoes.cdsItemDevolucao->EmptyDataSet();
    }
}

// Appends one link under the next number. The list is dereferenced unchecked, so it must exist and
// be open; BuscaNotaOrigemDevolucao tests that it exists before it gets here.
void IncluiItemDevolucao(TOpcoesItemXML& opcoes, int Empresa, int Revenda, double Numero,
                         const QString& Serie, const QString& Transacao, int Contador, int Ordem, int Item,
                         const QString& NumeroRef, const QString& SerieRef, const QString& TransacaoRef,
                         int ContadorRef, const QString& ChaveRef) {
    TClientDataSet& lista = *opcoes.cdsItemDevolucao;
    ++opcoes.iPvContaNotaDevol;
    lista.Append();
    lista.FieldByName(QStringLiteral("CONTA_NOTA_DEVOL")).SetAsInteger(opcoes.iPvContaNotaDevol);
    lista.FieldByName(QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
    lista.FieldByName(QStringLiteral("REVENDA")).SetAsInteger(Revenda);
    lista.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).SetAsFloat(Numero);
    lista.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")).SetAsString(Serie);
    lista.FieldByName(QStringLiteral("TIPO_TRANSACAO")).SetAsString(Transacao);
    lista.FieldByName(QStringLiteral("CONTADOR")).SetAsInteger(Contador);
    lista.FieldByName(QStringLiteral("ORDEM")).SetAsInteger(Ordem);
    lista.FieldByName(QStringLiteral("ITEM_ESTOQUE")).SetAsInteger(Item);
    lista.FieldByName(QStringLiteral("NF_REFERENCIAL_NOTA")).SetAsFloat(NumeroRef.toDouble());
    lista.FieldByName(QStringLiteral("NF_REFERENCIAL_SERIE")).SetAsString(SerieRef);
    lista.FieldByName(QStringLiteral("NF_REFERENCIAL_TRANSACAO")).SetAsString(TransacaoRef);
    lista.FieldByName(QStringLiteral("NF_REFERENCIAL_CONTADOR")).SetAsInteger(ContadorRef);
    lista.FieldByName(QStringLiteral("NFE_REFERENCIAL_CHAVE_ACESSO")).SetAsString(ChaveRef);
    lista.Post();
}

// Works in two passes: all keys are parsed, then each is looked up in turn until the quantity is
// covered. For 10 returned units and sources holding 6 and 8, the first link leaves 4, the second
// covers them (8 >= 4), and a third reference is not looked up.
void BuscaNotaOrigemDevolucao(TOpcoesItemXML& opcoes, TNotaFiscalEletronica& Nota, int ItemEstoque,
                              double Quantidade, int Empresa, int Revenda, double Numero,
                              const QString& Serie, const QString& Transacao, int Contador, int Ordem) {
    const auto& referencias = Nota.Identificacao->NFref;
    if (referencias.empty() || !opcoes.cdsItemDevolucao) {
        return;
    }
    // Every referenced NF-e key is checked first, so a bad one keeps no link of this item.
    struct TReferencia {
        QString Chave;
        int Serie;
        qint64 Numero;
    };
    std::vector<TReferencia> chaves;
    for (const auto& referencia : referencias) {
        const QString chave = Trim(referencia->refNFe);
        if (chave.isEmpty()) {
            continue;  // a paper invoice or another kind of document: nothing to look up by key
        }
        bool serieOk = false, numeroOk = false;
        // Copy counts from 1: characters 23 to 25 of an NF-e key are the series and 26 to 34 the
        // number, so "001" and "000012345" give 1 and 12345.
        const int serie = Copy(chave, 23, 3).toInt(&serieOk);
        const qint64 numero = Copy(chave, 26, 9).toLongLong(&numeroOk);
        // The length is tested as well because a cut key can still parse: one of 30 digits would
        // give a number made of its last five.
        if (Length(chave) < 34 || !serieOk || !numeroOk) {
            throw Exception(
                QString::fromUtf8("A chave de acesso referenciada [%1] do item [%2] não é uma chave de NF-e "
                                  "válida; a nota não foi importada.")
                    .arg(chave)
                    .arg(Ordem));
        }
        chaves.push_back({chave, serie, numero});
    }
    double restante = Quantidade;
    for (const TReferencia& referencia : chaves) {
        // The series is bound as the text of the parsed number, "1" and not "001". The whole key
        // is compared too, and only invoices of the given company and branch can match.
        const QVariantList origem = LinhaDe(
            QStringLiteral(
                "select NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR from "
                "FAT_MOVIMENTO_CAPA where EMPRESA = :E and REVENDA = :R and NUMERO_NOTA_FISCAL = :N and "
                "SERIE_NOTA_FISCAL = :S and NFE_CHAVE_ACESSO = :K"),
            {{"E", Empresa},
             {"R", Revenda},
             {"N", referencia.Numero},
             {"S", IntToStr(referencia.Serie)},
             {"K", referencia.Chave}});
        // A reference not stored here, or one without this item, is passed over and leaves the
        // remaining quantity as it was.
        if (origem.isEmpty()) {
            continue;
        }
        const QVariantList item = LinhaDe(
            QStringLiteral(
                "select QUANTIDADE from FAT_MOVIMENTO_ITEM where EMPRESA = :E and REVENDA = :R and "
                "NUMERO_NOTA_FISCAL = :N and SERIE_NOTA_FISCAL = :S and TIPO_TRANSACAO = :T and CONTADOR = "
                ":C and ITEM_ESTOQUE = :I"),
            {{"E", Empresa},
             {"R", Revenda},
             {"N", origem[0].toLongLong()},
             {"S", origem[1].toString()},
             {"T", origem[2].toString()},
             {"C", origem[3].toInt()},
             {"I", ItemEstoque}});
        if (item.isEmpty()) {
            continue;
        }
        const double quantidadeOrigem = item[0].toDouble();
        // The link is added before the quantity is tested, so the source that completes the
        // quantity is linked as well.
        IncluiItemDevolucao(opcoes, Empresa, Revenda, Numero, Serie, Transacao, Contador, Ordem, ItemEstoque,
                            origem[0].toString(), origem[1].toString(), origem[2].toString(),
                            origem[3].toInt(), referencia.Chave);
        if (quantidadeOrigem >= restante) {
            return;
        }
        // If the references run out with a quantity still open, the links found so far stay and no
        // error is raised.
        restante -= quantidadeOrigem;
    }
}

namespace {

const QString kErroDevolucao = QStringLiteral("Erro ao gravar tabela FAT_MOVIMENTO_ITEM_DEVOLUCAO.");

}  // namespace

// The exception's message joins the fixed text and the cause, while the parts are also kept apart
// because GravaLog passes them as separate values.
EFalhaDevolucao::EFalhaDevolucao(const QString& origem, const QString& sql, const QString& causa)
    : Exception(kErroDevolucao + QLatin1Char(' ') + causa), origem_(origem), sql_(sql), causa_(causa) {}

// Does nothing without dmGeral. User, company, branch and time are those of the moment of logging,
// not of the failure.
void EFalhaDevolucao::GravaLog() const {
    if (dmGeral) {
        dmGeral->MensagemErro(origem_, kErroDevolucao, sql_, causa_, Aplicacao->Usuario, Aplicacao->Empresa,
                              Aplicacao->Revenda, Aplicacao->DataHora(true, false));
    }
}

// Rethrows the stored exception just to learn its type, so falha must not be null. An exception
// raised by GravaLog itself does leave this function, since the catch-all beside it does not cover
// another handler.
void GravaLogFalhaDevolucao(const std::exception_ptr& falha) {
    try {
        std::rethrow_exception(falha);
    } catch (const EFalhaDevolucao& e) {
        e.GravaLog();
    } catch (...) {
        // Any other failure was no link row.
    }
}

// Having nothing to write counts as success, and no transaction is started for it.
bool GravaItemDevolucao(TOpcoesItemXML& opcoes, const QString& Form) {
    TClientDataSet* lista = opcoes.cdsItemDevolucao;
    if (!lista || !lista->Active() || lista->IsEmpty()) {
        return true;
    }
    // Noted before any is started: only a transaction opened here is committed or rolled back
    // here.
    const bool transacaoPropria = !dmConexao->EmTransacao();
    if (transacaoPropria) {
        dmConexao->IniciaTransacao();
    }
    const QString sql = QStringLiteral(
        "insert into FAT_MOVIMENTO_ITEM_DEVOLUCAO (CONTA_NOTA_DEVOL, EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
        "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, NF_REFERENCIAL_NOTA, "
        "NF_REFERENCIAL_SERIE, "
        "NF_REFERENCIAL_TRANSACAO, NF_REFERENCIAL_CONTADOR, NFE_REFERENCIAL_CHAVE_ACESSO) values (:CONTA, "
        ":E, :R, :N, "
        ":S, :T, :C, :O, :I, :NR, :SR, :TR, :CR, :K)");
    for (lista->First(); !lista->Eof(); lista->Next()) {
        auto campo = [lista](const char* nome) -> TField& {
            return lista->FieldByName(QString::fromLatin1(nome));
        };
        // Reading the fields is inside the try as well, so a failure there is handled like a
        // refused insert.
        try {
            Executa(sql, {{"CONTA", campo("CONTA_NOTA_DEVOL").AsInteger()},
                          {"E", campo("EMPRESA").AsInteger()},
                          {"R", campo("REVENDA").AsInteger()},
                          {"N", static_cast<qint64>(campo("NUMERO_NOTA_FISCAL").AsFloat())},
                          {"S", campo("SERIE_NOTA_FISCAL").AsString()},
                          {"T", campo("TIPO_TRANSACAO").AsString()},
                          {"C", campo("CONTADOR").AsInteger()},
                          {"O", campo("ORDEM").AsInteger()},
                          {"I", campo("ITEM_ESTOQUE").AsInteger()},
                          {"NR", static_cast<qint64>(campo("NF_REFERENCIAL_NOTA").AsFloat())},
                          {"SR", campo("NF_REFERENCIAL_SERIE").AsString()},
                          {"TR", campo("NF_REFERENCIAL_TRANSACAO").AsString()},
                          {"CR", campo("NF_REFERENCIAL_CONTADOR").AsInteger()},
                          {"K", campo("NFE_REFERENCIAL_CHAVE_ACESSO").AsString()}});
        } catch (const std::exception& e) {
            // No row is written after a failure: the links stand or fall with the invoice.
            const EFalhaDevolucao falha(Form, sql, QString::fromUtf8(e.what()));
            // The transaction belongs to the caller, so the exception goes up without a log row,
            // which the caller's rollback would undo.
            if (!transacaoPropria) {
                throw falha;
            }
            // Rolled back first, so that the log row is not undone along with the links.
            dmConexao->RollbackTransacao();
            falha.GravaLog();
            return false;
        }
    }
    if (transacaoPropria) {
        dmConexao->ComitaTransacao();
    }
    // Reached only when every row was written: a second call then finds an empty list and inserts
    // nothing twice. After a failure the list keeps its rows until IniciaListaDevolucao is called.
    IniciaListaDevolucao(opcoes);
    return true;
}
