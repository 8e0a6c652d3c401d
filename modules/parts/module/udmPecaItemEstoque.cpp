// The stock-item rules of the parts client module: what guards and follows every post of a stock
// item and of its branch record.

#include <QRegularExpression>

#include "core/utils/QORUtils.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/parts/module/uComandosPeca.h"
#include "modules/parts/module/uEditadoPeca.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/text/Exceptions.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

// Checks and completes a stock item and its branch record before they are posted, then applies
// them with their audit entry and dependent rows. The before-post handlers run while the dataset
// still knows whether it is inserting or editing, and leave that in members such as
// sPvTipoAuditoria and bPvInclusao for the after-post handlers. A refusal leaves the handler
// through Abort, so nothing after it runs. A stored item goes on to its relation, price history,
// first branch record and alerts, and last to the WMS. The code also formats public codes by mask
// and finds items by bar code. This flag, off at first, turns on the completeness check.
bool bValidaCamposItem = false;

using Pecas::Executa;
using Pecas::Valor;

namespace {

// Returns a reference, so callers use the field without a null test. Where a column may be absent,
// ControleDatasAtualizacoesEcommerce uses FindField instead.
TField& Campo(TDataSet& dataSet, const char* nome) {
    return dataSet.FieldByName(QString::fromLatin1(nome));
}

// Whether the field's value differs from the one it had before the edit (a null against a value
// is a change).
bool Mudou(const TField& campo) {
    return campo.OldValue() != campo.Value();
}

// A text made only of spaces does not count as empty here.
bool Vazio(const TField& campo) {
    return campo.IsNull() || campo.AsString().isEmpty();
}

TDateTime DataHoraBanco() {
    return dmGeral->DataHoraBD(false, true);
}

// Holding any one of these functions is enough to post an item. The refusal message in
// cdsItemEstoqueBeforePost spells out the same numbers, so change both together.
const int kFuncoesItem[] = {47, 39, 518, 519, 326, 377};

// Columns that must not be null, with the line shown for each. Only null is a finding: a price or
// rate of 0 passes.
const std::pair<const char*, const char*> kObrigatorios[] = {
    {"BASE_PIS", "Base de Pis não informada"},
    {"BASE_COFINS", "Base de Cofins não informada"},
    {"MARCA", "Marca não informada"},
    {"GRUPO", "Grupo não informado"},
    {"GRUPO_DESCONTO", "Grupo de Desconto não informado"},
    {"PRECO_PUBLICO_ATUAL", "Preço Público não informado"},
    {"PRECO_GARANTIA", "Preço Garantia não informado"},
    {"ALIQUOTA_IPI", "Alíquota de IPI não informada"},
    {"QTD_EMBALAGEM", "Quantidade de Embalagem não informada"},
    {"PESO_ITEM", "Peso do Item não informado"},
    {"CODIGO_TRIBUTACAO_E", "Código de Tributação de Entrada não informado"},
    {"CODIGO_TRIBUTACAO_S", "Código de Tributação de Saída não informado"},
    {"UNIDADE_MEDIDA", "Unidade de Medida não informada"},
    {"CATEGORIA", "Categoria não informada"},
};

// Prices that must not be negative, with the label put into the message. Zero is accepted.
const std::pair<const char*, const char*> kPrecos[] = {
    {"PRECO_PUBLICO_ATUAL", "Público Atual"},
    {"PRECO_GARANTIA", "Garantia"},
    {"PRECO_CUSTO", "Reposição"},
    {"PRECO_A_VISTA", "À Vista"},
    {"PRECO_PUBLICO_ANTER", "Público Anterior"},
    {"PRECO_ALTERNATIVO", "Alternativo"},
};

QString Invalido(const char* rotulo) {
    // Labels carry accents and are read as UTF-8; column names are plain ASCII, which is why Campo
    // can read them as Latin-1.
    return QStringLiteral("[Erro 2452] Campo [%1] Inválido.").arg(QString::fromUtf8(rotulo));
}

// The findings of the completeness check, one line each.
QString ListaIncompletos(TDataSet& item) {
    // Findings are gathered instead of stopping at the first, so the user sees them together. An
    // empty result means the item passed.
    QString lista;
    for (const auto& [campo, texto] : kObrigatorios) {
        if (Campo(item, campo).IsNull()) {
            lista += QString::fromUtf8(texto) + QLatin1Char('\n');
        }
    }
    // The public code and the description are tested with Vazio, so an empty text is refused as
    // well as a null.
    if (Vazio(Campo(item, "ITEM_ESTOQUE_PUB"))) {
        lista += Invalido("Código Fabricante") + QLatin1Char('\n');
    }
    if (Vazio(Campo(item, "DES_ITEM_ESTOQUE"))) {
        lista += Invalido("Descrição do Item") + QLatin1Char('\n');
    }
    for (const auto& [campo, rotulo] : kPrecos) {
        if (Campo(item, campo).AsFloat() < 0) {
            lista += Invalido(rotulo) + QLatin1Char('\n');
        }
    }
    for (const auto& [campo, rotulo] : {std::pair{"COD_EAN_GTIN", "Código Ean Gtin"},
                                        std::pair{"COD_EAN_TRIB_GTIN", "Código Ean Trib Gtin"}}) {
        const QString gtin = Campo(item, campo).AsString();
        // The only text accepted in place of a number is exactly "SEM GTIN", in capitals.
        if (!IsNumber(gtin) && gtin != QStringLiteral("SEM GTIN")) {
            lista += QString::fromUtf8(rotulo) + QStringLiteral(": informe o código ou 'SEM GTIN'\n");
        }
    }
    return lista;
}

// Shows the message, drops the edit and the dataset's pending changes, and leaves by the exception
// that Abort raises. Callers rely on it not returning: they have no return after the call. The
// cast requires that the dataset really is a TClientDataSet.
void Recusa(TDataSet& item, const QString& mensagem) {
    ExibeMensagem(mensagem, mtError, {mbOK});
    item.Cancel();
    static_cast<TClientDataSet&>(item).CancelUpdates();
    Abort();
}

}  // namespace

// Steps build on each other: permissions first, then the item number, the completeness check, the
// defaults, and the codes derived from the group's masks. The e-commerce dates come late, so that
// they also see prices filled in by default.
void TdmPeca::cdsItemEstoqueBeforePost(TDataSet& item) {
    // Read before the post because the state no longer tells an insert from an edit afterwards.
    const bool inserindo = item.State() == dsInsert;
    // True for an edit as well as for an insert, so a changed item is also sent to the WMS after
    // it is stored.
    bPvInclusao = item.State() == dsEdit || inserindo;
    bool permitido = false;
    for (const int funcao : kFuncoesItem) {
        if (dmGeral->PermissaoFuncao(Aplicacao->Usuario, funcao)) {
            permitido = true;
            break;
        }
    }
    if (!permitido) {
        Recusa(item, QStringLiteral(
                         "[Erro 2170] Usuário não possui permissão para alterar/incluir itens do estoque. "
                         "(Funções: 39 ou 47 ou 326 ou 377 ou 518 ou 519)"));
    }
    const QString erroCodigo = QStringLiteral(
        "[Erro 2232] Usuário não possui permissão para alterar código público do item. (Função: 88)");
    // On an existing item, changing either form of the public code needs function 88. A new item
    // is exempt, since its code is being entered for the first time.
    if (Mudou(Campo(item, "ITEM_EDICAO")) && !inserindo &&
        !dmGeral->PermissaoFuncao(Aplicacao->Usuario, 88)) {
        Recusa(item, erroCodigo);
    }
    if (Mudou(Campo(item, "ITEM_ESTOQUE_PUB"))) {
        // Emptied so that the later step, which fills CODIGO_INVERTIDO only when it is empty,
        // derives it again from the item's codes.
        Campo(item, "CODIGO_INVERTIDO").SetAsString(QString());
        if (!inserindo && !dmGeral->PermissaoFuncao(Aplicacao->Usuario, 88)) {
            Recusa(item, erroCodigo);
        }
    }
    if (inserindo) {
        Campo(item, "DTA_DO_CADASTRO").SetAsDateTime(Aplicacao->DataProcessamento);
        // A number already given by the caller is kept. One drawn here stays in the open record if
        // the completeness check stops the post, so the next attempt does not draw another. The
        // fixed 1 keeps the numbering independent of the session's branch.
        if (Campo(item, "ITEM_ESTOQUE").AsInteger() < 1) {
            Campo(item, "ITEM_ESTOQUE")
                .SetAsInteger(Pecas::ProximoNumero(Aplicacao->Empresa, 1, QStringLiteral("PEC_ITEM_ESTOQUE"),
                                                   QStringLiteral("ITEM_ESTOQUE")));
        }
    }
    // Kept in a member because cdsItemEstoqueAfterPost needs it once the insert state is gone. The
    // flag behind it comes from InicializaAlertaProdutoTirvane, which must have run before the
    // item is posted.
    bPvAlertaNovoProduto = bPbAlertaProdutoTirvane && inserindo;
    if (bPvAlertaNovoProduto) {
        Campo(item, "PENDENTE_APROVACAO").SetAsString(QStringLiteral("S"));
    }
    if (bValidaCamposItem) {
        const QString lista = ListaIncompletos(item);
        if (!lista.isEmpty()) {
            ExibeMensagem(QStringLiteral("Verificar as seguintes informações:\r\n\r\n") + lista, mtWarning,
                          {mbOK});
            // Aborts without cancelling, unlike Recusa, so the user's entries stay in the record
            // and can be completed.
            Abort();
        }
    }
    TField& situacao = Campo(item, "SITUACAO");
    if (situacao.IsNull()) {
        situacao.SetAsString(QStringLiteral("A"));
    }
    // Tested after the default, so a new item that has just received "A" also passes here and gets
    // an empty inactivation date. Going to "E" stamps the date, and going from "E" to any other
    // value clears it.
    if (Mudou(situacao)) {
        if (situacao.AsString() == QStringLiteral("E")) {
            Campo(item, "DTA_INATIVACAO").SetAsDateTime(Aplicacao->DataProcessamento);
        } else {
            Campo(item, "DTA_INATIVACAO").Clear();
        }
    }
    // A missing cash price takes the current public price: with a public price of 50 and no cash
    // price, 50 is stored. An entered 0 is not null and stays.
    if (Campo(item, "PRECO_A_VISTA").IsNull()) {
        Campo(item, "PRECO_A_VISTA").SetValue(Campo(item, "PRECO_PUBLICO_ATUAL").Value());
    }
    if (Campo(item, "PRECO_CUSTO").IsNull()) {
        Campo(item, "PRECO_CUSTO").SetAsFloat(0);
    }
    for (const char* nome : {"MANUFATURA_PROPRIA_TERCEIROS", "ARREDONDA_TRUNCA"}) {
        if (Vazio(Campo(item, nome))) {
            Campo(item, nome).SetAsString(QStringLiteral("T"));
        }
    }
    // The group's masks, read afresh at every post.
    QString mascaraEdicao;
    QString mascaraClassificacao;
    TParams chaveGrupo;
    chaveGrupo.CreateParam(ftUnknown, QStringLiteral("MARCA")).Value = Campo(item, "MARCA").AsString();
    chaveGrupo.CreateParam(ftUnknown, QStringLiteral("GRUPO")).Value = Campo(item, "GRUPO").AsInteger();
    auto grupo = Pecas::Conexao().OpenCursor(
        QStringLiteral(
            "select MASCARA_EDICAO, MASCARA_CLASSIFICACAO from PEC_GRUPO where MARCA = :MARCA and GRUPO = "
            ":GRUPO"),
        &chaveGrupo);
    // If the brand and group have no row, both masks stay empty. The edited code is then the
    // public code as it stands, and the inverted code is left empty.
    if (grupo->Next()) {
        mascaraEdicao = grupo->Value(0).toString();
        mascaraClassificacao = grupo->Value(1).toString();
    }
    if (Vazio(Campo(item, "ITEM_EDICAO"))) {
        const QString publico = Campo(item, "ITEM_ESTOQUE_PUB").AsString();
        // DevolveCodigoEditado works on this member and does not create it, so it must exist
        // before the call. It is released again straight afterwards.
        ceditado = std::make_unique<TEditadoPeca>();
        Campo(item, "ITEM_EDICAO")
            .SetAsString(mascaraEdicao.isEmpty() ? publico : DevolveCodigoEditado(publico, mascaraEdicao));
        ceditado.reset();
    }
    if (Vazio(Campo(item, "CODIGO_INVERTIDO"))) {
        QString codigo;
        if (!mascaraClassificacao.isEmpty()) {
            // Slashes are taken out of the edited code before the classification mask is applied.
            // ITEM_EDICAO must therefore be filled first, which the step above sees to.
            const QString edicao = StringReplace(Campo(item, "ITEM_EDICAO").AsString(), QStringLiteral("/"),
                                                 QString(), rfReplaceAll);
            codigo = ConverteCodigoClassificacao(MontaCodigoClassificacao(edicao, mascaraClassificacao));
        }
        Campo(item, "CODIGO_INVERTIDO").SetAsString(codigo);
    }
    if (!Vazio(Campo(item, "DES_ITEM_ESTOQUE_ANP"))) {
        Campo(item, "DES_ITEM_ESTOQUE_ANP")
            .SetAsString(TrocaCaracteresEspeciaisPadrao(Campo(item, "DES_ITEM_ESTOQUE_ANP").AsString()));
    }
    // Must run before the post, because it writes date columns into the item record while that is
    // still open for editing.
    if (cdsItemRevenda->Active()) {
        ControleDatasAtualizacoesEcommerce();
    }
    sPvTipoAuditoria = inserindo ? QStringLiteral("I") : QStringLiteral("A");
}

// The item's apply, its audit and the rows that follow a new or changed item go together; the
// warehouse hears of the item only once they are stored.
void TdmPeca::cdsItemEstoqueAfterPost(TDataSet& dataSet) {
    auto& item = static_cast<TClientDataSet&>(dataSet);
    const QString tipo = sPvTipoAuditoria;
    // The first function writes the audit entry, the second the rows that depend on the item. The
    // result tells whether the item was stored, and the WMS call hangs on it.
    const bool gravado = AplicaPost(
        item,
        [&] {
            dmFuncoesGerais->GravaLogAlteracao(item, QStringLiteral("PEC_ITEM_ESTOQUE"),
                                               Campo(item, "ITEM_ESTOQUE_PUB").AsString(), tipo, -1, -1);
        },
        [this] {
            CriaItemRelacao();
            GravaHistoricoPreco();
            CriaPrimeiraRevenda();
            if (bPvAlertaNovoProduto) {
                GravaAlertaProdutoTirvane();
            }
        });
    if (gravado && bPvInclusao) {
        EnviaItemWMS();
    }
}

// Gives the item a relation to itself, with its own number as both ITEM_PUBLICO and ITEM_ESTOQUE:
// item 120 gets the pair 120, 120. An existing relation for that public item is left alone, so
// repeated posts add nothing.
void TdmPeca::CriaItemRelacao() {
    const QVariant empresa = Campo(*cdsItemEstoque, "EMPRESA").Value();
    const QVariant numero = Campo(*cdsItemEstoque, "ITEM_ESTOQUE").Value();
    // When a relation dataset is at hand the row goes into it and the method ends there, without
    // running the SQL insert below.
    if (cdsPbItemRelacao) {
        if (!cdsPbItemRelacao->Locate(QStringLiteral("ITEM_PUBLICO"), numero)) {
            cdsPbItemRelacao->Insert();
            Campo(*cdsPbItemRelacao, "EMPRESA").SetValue(empresa);
            Campo(*cdsPbItemRelacao, "ITEM_PUBLICO").SetValue(numero);
            Campo(*cdsPbItemRelacao, "ITEM_ESTOQUE").SetValue(numero);
            cdsPbItemRelacao->Post();
        }
        return;
    }
    // Valor is tested with isValid, so a found row ends the method whatever number it points to.
    if (Valor(QStringLiteral(
                  "select ITEM_ESTOQUE from PEC_ITEM_RELACAO where EMPRESA = :EMPRESA and ITEM_PUBLICO = "
                  ":ITEM"),
              {{"EMPRESA", empresa}, {"ITEM", numero}})
            .isValid()) {
        return;
    }
    const QString comando = QStringLiteral(
        "INSERT INTO PEC_ITEM_RELACAO (EMPRESA, ITEM_PUBLICO, ITEM_ESTOQUE) VALUES (:EMPRESA, :ITEM, :ITEM)");
    try {
        Executa(comando, {{"EMPRESA", empresa}, {"ITEM", numero}});
    } catch (const std::exception& erro) {
        // The failure is reported and not thrown again, so a missing relation row does not stop
        // the steps that follow.
        dmGeral->MensagemErro(objectName().isEmpty() ? QStringLiteral("dmPeca") : objectName(),
                              QStringLiteral("Erro ao incluir item de relação."), comando,
                              QString::fromUtf8(erro.what()), Aplicacao->Usuario, Aplicacao->Empresa,
                              Aplicacao->Revenda, Aplicacao->DataHora(false, true));
    }
}

void TdmPeca::GravaHistoricoPreco() {
    const double atual = Campo(*cdsItemEstoque, "PRECO_PUBLICO_ATUAL").AsFloat();
    // Zero or less means there is no earlier price to record. The tolerance keeps rounding noise
    // out: from 10.00 to 10.004 nothing is written, from 10.00 to 10.01 a history row is.
    if (dPbPrecoPublicoAnter <= 0 || std::abs(dPbPrecoPublicoAnter - atual) <= 0.005) {
        return;
    }
    const QVariant item = Campo(*cdsItemEstoque, "ITEM_ESTOQUE").Value();
    // The history row holds the price that has just been replaced, not the new one; DTA_ALTERACAO
    // is the moment of the change.
    Executa(QStringLiteral(
                "insert into PEC_PRECO_HISTORICO (EMPRESA, ITEM_ESTOQUE, DTA_ALTERACAO, PRECO_PUBLICO) "
                "values (:EMPRESA, :ITEM, :DATA, :PRECO)"),
            {{"EMPRESA", Aplicacao->Empresa},
             {"ITEM", item},
             {"DATA", QVariant::fromValue(Pecas::TData{DataHoraBanco()})},
             {"PRECO", dPbPrecoPublicoAnter}});
    // Written by a direct statement, not through cdsItemEstoque, so these columns do not cause
    // another post of the item.
    Executa(QStringLiteral(
                "update PEC_ITEM_ESTOQUE set PRECO_PUBLICO_ANTER = :PRECO, DTA_PRECO_ANTER = :ANTERIOR, "
                "DTA_PRECO_ATUAL = :ATUAL where EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"),
            {{"PRECO", dPbPrecoPublicoAnter},
             {"ANTERIOR", QVariant::fromValue(Pecas::TData{dpbdatanter})},
             {"ATUAL", QVariant::fromValue(Pecas::TData{Aplicacao->DataProcessamento})},
             {"EMPRESA", Campo(*cdsItemEstoque, "EMPRESA").Value()},
             {"ITEM", item}});
}

// A new item gets one branch record, in the session's branch, at that branch's default location.
void TdmPeca::CriaPrimeiraRevenda() {
    const QVariant item = Campo(*cdsItemEstoque, "ITEM_ESTOQUE").Value();
    // Looks for a record in any branch of the company, not just the session's. This makes the
    // method harmless on an edit, as an item that already has a branch record ends here.
    if (Valor(QStringLiteral("select REVENDA from PEC_ITEM_REVENDA where ITEM_ESTOQUE = :ITEM and EMPRESA = "
                             ":EMPRESA"),
              {{"ITEM", item}, {"EMPRESA", Campo(*cdsItemEstoque, "EMPRESA").Value()}})
            .isValid()) {
        return;
    }
    TParams chave;
    chave.CreateParam(ftUnknown, QStringLiteral("EMPRESA")).Value = Aplicacao->Empresa;
    chave.CreateParam(ftUnknown, QStringLiteral("REVENDA")).Value = Aplicacao->Revenda;
    auto padrao = Pecas::Conexao().OpenCursor(
        QStringLiteral(
            "select LOCACAO_ZONA_DEFAULT, LOCACAO_RUA_DEFAULT, LOCACAO_ESTANTE_DEFAULT, "
            "LOCACAO_PRATELEIRA_DEFAULT, LOCACAO_NUMERO_DEFAULT from PEC_PARAMETRO where EMPRESA = "
            ":EMPRESA and REVENDA = :REVENDA"),
        &chave);
    // Starts as five invalid variants, which read as empty text and 0. A branch without a
    // parameter row therefore goes through the tests below and sets no location.
    QVariantList valores(5);
    if (padrao->Next()) {
        for (int i = 0; i < 5; ++i) {
            valores[i] = padrao->Value(i);
        }
    }
    // Closed before the parameters change, so that the open that follows loads the new item's
    // record and not the one shown before.
    cdsItemRevenda->Close();
    cdsItemRevenda->Params.ParamByName(QStringLiteral("Empresa")).Value = Aplicacao->Empresa;
    cdsItemRevenda->Params.ParamByName(QStringLiteral("Revenda")).Value = Aplicacao->Revenda;
    cdsItemRevenda->Params.ParamByName(QStringLiteral("Item_Estoque")).Value = item;
    cdsItemRevenda->Open();
    if (cdsItemRevenda->IsEmpty()) {
        cdsItemRevenda->Insert();
        // Blank texts and zeros are not copied, which leaves the column null for
        // cdsItemRevendaBeforePost to default to "A" or 1. With zone "B" and street 0, only the
        // zone is set here.
        if (!Trim(valores[0].toString()).isEmpty()) {
            Campo(*cdsItemRevenda, "LOCACAO_ZONA").SetAsString(valores[0].toString());
        }
        if (valores[1].toInt() != 0) {
            Campo(*cdsItemRevenda, "LOCACAO_RUA").SetAsInteger(valores[1].toInt());
        }
        if (valores[2].toInt() != 0) {
            Campo(*cdsItemRevenda, "LOCACAO_ESTANTE").SetAsInteger(valores[2].toInt());
        }
        if (!Trim(valores[3].toString()).isEmpty()) {
            Campo(*cdsItemRevenda, "LOCACAO_PRATELEIRA").SetAsString(valores[3].toString());
        }
        if (valores[4].toInt() != 0) {
            Campo(*cdsItemRevenda, "LOCACAO_NUMERO").SetAsInteger(valores[4].toInt());
        }
        cdsItemRevenda->Post();
    }
    // The dataset is left closed and its parameters now point at this item, so code that needs a
    // branch record afterwards has to open it again.
    cdsItemRevenda->Close();
}

void TdmPeca::EnviaItemWMS() {
    QString retorno;
    // The item is already stored at this point. A failure is only shown, with the text returned in
    // retorno, and the item stays as it is.
    if (!InsereItemWMS(Aplicacao->Empresa, Aplicacao->Revenda,
                       Campo(*cdsItemEstoque, "ITEM_ESTOQUE").AsInteger(), retorno, true)) {
        ExibeMensagem(QStringLiteral("Erro ao enviar item [") +
                          Campo(*cdsItemEstoque, "ITEM_ESTOQUE_PUB").AsString() +
                          QStringLiteral("] para o WMS: ") + retorno,
                      mtError, {mbOK});
    }
}

bool TdmPeca::InicializaAlertaProdutoTirvane() {
    const QVariant aprovacao = Valor(
        QStringLiteral(
            "select APROVACAO_NOVO_PRODUTO from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        {{"EMPRESA", Aplicacao->Empresa}, {"REVENDA", Aplicacao->Revenda}});
    // Only "S" turns the alert on; a null or a branch that is not found turns it off. The result
    // is also kept in the member that the item's before-post handler reads.
    bPbAlertaProdutoTirvane = aprovacao.toString() == QStringLiteral("S");
    return bPbAlertaProdutoTirvane;
}

void TdmPeca::GravaAlertaProdutoTirvane() {
    TParams revenda;
    revenda.CreateParam(ftUnknown, QStringLiteral("EMPRESA")).Value = Aplicacao->Empresa;
    revenda.CreateParam(ftUnknown, QStringLiteral("REVENDA")).Value = Aplicacao->Revenda;
    auto usuarios = Pecas::Conexao().OpenCursor(
        QStringLiteral(
            " SELECT GAU.USUARIO  FROM GER_ALERTA_USUARIO GAU  INNER JOIN GER_USUARIO_REVENDA GUR ON "
            "(GUR.USUARIO = GAU.USUARIO)  WHERE GAU.ID_ALERTA = 4  AND GUR.EMPRESA = :EMPRESA AND "
            "GUR.REVENDA = :REVENDA"),
        &revenda);
    // Recipients are read to the end before the first insert, so fetching is not mixed with the
    // statements that draw numbers and write rows. With no recipients, nothing is written.
    QVariantList destinatarios;
    while (usuarios->Next()) {
        destinatarios.append(usuarios->Value(0));
    }
    for (const QVariant& usuario : destinatarios) {
        // One row per recipient, each with an ID drawn separately under the session's company and
        // branch.
        Executa(
            QStringLiteral("insert into GER_ALERTA_PRODUTO (ID, EMPRESA, REVENDA, USUARIO, ITEM_ESTOQUE, "
                           "DTA_INCLUSAO, STATUS, ATENDEU_ALERTA) values (:ID, :EMPRESA, :REVENDA, :USUARIO, "
                           ":ITEM, :DATA, 'P', 'N')"),
            {{"ID", Pecas::ProximoNumero(Aplicacao->Empresa, Aplicacao->Revenda,
                                         QStringLiteral("GER_ALERTA_PRODUTO"), QStringLiteral("ID"))},
             {"EMPRESA", Aplicacao->Empresa},
             {"REVENDA", Aplicacao->Revenda},
             {"USUARIO", usuario},
             {"ITEM", Campo(*cdsItemEstoque, "ITEM_ESTOQUE").Value()},
             {"DATA", QVariant::fromValue(Pecas::TData{DataHoraBanco()})}});
    }
}

// Stamps the dates that mark an item as changed for e-commerce, comparing fields with their values
// before the edit. It must therefore be called before the post, while the old values can still be
// told from the new.
bool TdmPeca::ControleDatasAtualizacoesEcommerce() {
    auto mudouAlgum = [](TDataSet& dataSet, std::initializer_list<const char*> nomes) {
        for (const char* nome : nomes) {
            // A column the dataset does not carry is skipped and counts as unchanged.
            if (TField* campo = dataSet.FindField(QString::fromLatin1(nome)); campo && Mudou(*campo)) {
                return true;
            }
        }
        return false;
    };
    // A record being inserted counts as present even if the dataset is otherwise empty.
    const bool revendaAtiva =
        (cdsItemRevenda->Active() && !cdsItemRevenda->IsEmpty()) || cdsItemRevenda->State() == dsInsert;
    // Worked out once because a change of AGRUPO_ITEM moves both the content date and the price
    // date.
    const bool agrupo = revendaAtiva && mudouAlgum(*cdsItemRevenda, {"AGRUPO_ITEM"});
    const bool itemEditando = cdsItemEstoque->State() == dsEdit || cdsItemEstoque->State() == dsInsert;
    // The item's dates are written only while it is in edit or insert, since a field cannot be
    // assigned on a dataset that is merely browsing.
    if (itemEditando) {
        if (agrupo ||
            mudouAlgum(*cdsItemEstoque, {"DES_TITULO_ECOMMERCE", "DESCR_LONGA", "TAMANHO_ITEM", "COR_ITEM",
                                         "ALTURA_ITEM", "LARGURA_ITEM", "COMPRIMENTO_ITEM", "COD_EAN_GTIN",
                                         "COD_EAN_TRIB_GTIN", "PESO_EMBALAGEM", "DIAS_PREPARACAO_ENVIO"})) {
            Campo(*cdsItemEstoque, "DTA_ALTER_ECOMMERCE").SetAsDateTime(DataHoraBanco());
        }
        // Prices have a date of their own: changing just PRECO_A_VISTA stamps this one and leaves
        // DTA_ALTER_ECOMMERCE alone, while a new COD_EAN_GTIN does the opposite.
        if (agrupo || (revendaAtiva && mudouAlgum(*cdsItemRevenda, {"VAL_FRETE_ECOMMERCE"})) ||
            mudouAlgum(*cdsItemEstoque, {"INDICE_VARIRADAVURI", "PRECO_PUBLICO_ATUAL", "PRECO_ALTERNATIVO",
                                         "PRECO_A_VISTA"})) {
            Campo(*cdsItemEstoque, "DTA_ALTER_PRECO_ECOMMERCE").SetAsDateTime(DataHoraBanco());
        }
    }
    const bool revendaEditando = cdsItemRevenda->State() == dsEdit || cdsItemRevenda->State() == dsInsert;
    if (revendaEditando && mudouAlgum(*cdsItemRevenda, {"DTA_ULT_ENTRADA"})) {
        TField& alterado = Campo(*cdsItemRevenda, "DTA_ESTOQUE_ALTERADO");
        // The stock date only moves if it is missing or older than the new entry. With a stock
        // change on day 10, an entry on day 12 stamps the current time, and an entry on day 5
        // leaves it.
        if (alterado.IsNull() ||
            alterado.AsDateTime() < Campo(*cdsItemRevenda, "DTA_ULT_ENTRADA").AsDateTime()) {
            alterado.SetAsDateTime(DataHoraBanco());
        }
    }
    return false;
}

void TdmPeca::cdsItemRevendaBeforePost(TDataSet& revenda) {
    // Keys come first because the lookup of the public code at the end depends on them. The item
    // number is taken from the parameter the dataset was opened with.
    if (Campo(revenda, "EMPRESA").IsNull()) {
        Campo(revenda, "EMPRESA").SetAsInteger(Aplicacao->Empresa);
    }
    if (Campo(revenda, "REVENDA").IsNull()) {
        Campo(revenda, "REVENDA").SetAsInteger(Aplicacao->Revenda);
    }
    if (Campo(revenda, "ITEM_ESTOQUE").IsNull()) {
        Campo(revenda, "ITEM_ESTOQUE")
            .SetValue(cdsItemRevenda->Params.ParamByName(QStringLiteral("Item_Estoque")).Value);
    }
    const TDateTime inicio = EncodeDate(1900, 1, 1);
    // Fills a column only when it is null, so an entered 0 or empty text is respected.
    auto padrao = [&revenda](const char* nome, const QVariant& valor) {
        if (Campo(revenda, nome).IsNull()) {
            Campo(revenda, nome).SetValue(valor);
        }
    };
    for (const char* nome :
         {"CLASS_ABC", "CLASS_XYZ", "TIPO_BLOQUEIO", "TIPO_PRIM_ENTRADA", "TIPO_FABRICACAO"}) {
        padrao(nome, QStringLiteral("N"));
    }
    // These apply to whatever location parts are still null, including those CriaPrimeiraRevenda
    // did not find in the branch's parameters.
    padrao("LOCACAO_ZONA", QStringLiteral("A"));
    padrao("LOCACAO_PRATELEIRA", QStringLiteral("A"));
    for (const char* nome : {"LOCACAO_RUA", "LOCACAO_ESTANTE", "LOCACAO_NUMERO", "ORDEM_TRANSACAO"}) {
        padrao(nome, 1);
    }
    // 1 January 1900 stands for a movement that has not happened, so these dates are not stored as
    // null.
    for (const char* nome : {"DTA_SAIDA", "DTA_ULT_ENTRADA", "DTA_ULT_COMPRA", "DTA_PRIM_ENTRADA"}) {
        padrao(nome, inicio);
    }
    TField& reservado = Campo(revenda, "QTD_RES_OFICINA");
    // Has to come before the zero defaults below: a null QTD_RES_OFICINA turned into 0 would look
    // like a change and stamp the stock date for nothing.
    if (!reservado.IsNull() && Mudou(reservado)) {
        Campo(revenda, "DTA_ESTOQUE_ALTERADO").SetAsDateTime(DataHoraBanco());
    }
    for (const char* nome : {"QTD_ULT_ENTRADA",   "CUS_ULT_ENTRADA",
                             "QTD_ULT_COMPRA",    "CUS_ULT_COMPRA",
                             "DEMANDA_MES",       "DEMANDA_MEDIA",
                             "DEMANDA_AJUSTADA",  "DEMANDA_BALCAO",
                             "DEMANDA_OFICINA",   "DEMANDA_TELEMARK",
                             "OCORRENCIA_VENDAS", "VAL_ESTOQUE",
                             "QTD_CONTABIL",      "QTD_PEDIDA",
                             "QTD_RES_OFICINA",   "QTD_NEGOCIACAO",
                             "QTD_ALOCADA",       "QTD_ORCADA",
                             "QTD_LITIGIO",       "QTD_TRANSITO",
                             "QTD_TERCEIROS",     "QTD_ORDEM",
                             "QTD_CONFERENCIA",   "QTD_COMPROMETIDA",
                             "QTD_BOUTIQUE",      "QTD_NEGOCIACAO_BOUTIQUE",
                             "QTD_FABRICACAO",    "VAL_EST_MOEDA1",
                             "VAL_EST_MOEDA2",    "VAL_EST_MOEDA3",
                             "BASE_ICMS_RETIDO"}) {
        padrao(nome, 0);
    }
    padrao("SITUACAO_ITEM", QStringLiteral("A"));
    padrao("DTA_ULT_ALTERACAO", Aplicacao->DataProcessamento);
    // Runs after the defaults, so on a new record the 1900 entry date already counts as a change,
    // and an empty DTA_ESTOQUE_ALTERADO is stamped.
    if (cdsItemEstoque->State() == dsEdit || cdsItemEstoque->State() == dsInsert) {
        ControleDatasAtualizacoesEcommerce();
    }
    sPvTipoAuditoriaRevenda = revenda.State() == dsEdit ? QStringLiteral("A") : QStringLiteral("I");
    // The branch record carries only the internal number, so the public code used as the audit key
    // is fetched here and kept for cdsItemRevendaAfterPost. If no item matches, the key is an
    // empty text.
    sPvChaveRevenda =
        Valor(QStringLiteral("select ITEM_ESTOQUE_PUB from PEC_ITEM_ESTOQUE where EMPRESA = :EMPRESA "
                             "and ITEM_ESTOQUE = :ITEM"),
              {{"EMPRESA", Campo(revenda, "EMPRESA").Value()},
               {"ITEM", Campo(revenda, "ITEM_ESTOQUE").Value()}})
            .toString();
}

void TdmPeca::cdsItemRevendaAfterPost(TDataSet& dataSet) {
    auto& revenda = static_cast<TClientDataSet&>(dataSet);
    const QString tipo = sPvTipoAuditoriaRevenda;
    const QString chave = sPvChaveRevenda;
    // Only the audit entry accompanies a branch record; no dependent rows follow it, unlike the
    // item's own post.
    AplicaPost(revenda, [&] {
        dmFuncoesGerais->GravaLogAlteracao(revenda, QStringLiteral("PEC_ITEM_REVENDA"), chave, tipo, -1, -1);
    });
}

// Formats a public code by the group's mask, using the ceditado the caller has created. Positions
// the code does not fill show as "_", and the text is cut at the first of them: a display of
// "12.34__" gives "12.34".
QString TdmPeca::DevolveCodigoEditado(const QString& ItemPublico, const QString& Mascara) {
    ceditado->SetaMascara(Mascara + QStringLiteral(";0;"));
    ceditado->SetText(ItemPublico);
    const QString texto = ceditado->DisplayText();
    const qsizetype branco = texto.indexOf(QLatin1Char('_'));
    return branco < 0 ? texto : texto.left(branco);
}

// Finds an item from a scanned code, trying the long label first, then the unit's bar code, then
// the box's. An empty COD_ITEM means nothing was found, and the caller must test it, because
// QUANTIDADE may still hold the figure read from a label. Successful searches move the record
// position of the caller's dataset.
TItemEstoque TdmPeca::GetItemEstoque(const QString& cod_barra, TDataSet& dataset, int qtdEmbalagem) {
    TItemEstoque resultado;
    const QString codigo = Trim(cod_barra);
    if (codigo.isEmpty()) {
        return resultado;
    }
    // Captures the result by reference, so each call reflects the fields at that moment. The
    // letter takes part only while COM_LETRA is set.
    auto composto = [&resultado] {
        return (resultado.COM_LETRA ? resultado.LETRA : QString()) + resultado.COD_ITEM + resultado.COD_COR;
    };
    if (Aplicacao->Marca() == QStringLiteral("MBB") && codigo.size() > 10) {
        QString texto = cod_barra;
        resultado.COM_LETRA = true;
        // Up to three leading capitals are split off, so that the search can be made both with and
        // without them.
        const QRegularExpressionMatch letra = QRegularExpression(QStringLiteral("^[A-Z]{1,3}")).match(texto);
        if (letra.hasMatch()) {
            resultado.LETRA = Trim(letra.captured());
            texto.remove(letra.capturedStart(), letra.capturedLength());
        }
        const double embalagem =
            qtdEmbalagem == 1 ? dataset.FieldByName(QStringLiteral("QTD_EMBALAGEM")).AsFloat() : 1.0;
        // The last eight digits or commas are the quantity. "A0001234567 7101 00000005" gives
        // letter "A", quantity 5, item "0001234567" and colour "7101", searched as
        // "A00012345677101". A quantity of zero falls back to embalagem, and a tail that does not
        // convert stays in the text.
        const QRegularExpressionMatch fim = QRegularExpression(QStringLiteral("[\\d,]{8}$")).match(texto);
        resultado.QUANTIDADE = embalagem;
        if (fim.hasMatch()) {
            double quantidade = 0;
            if (TryStrToFloat(fim.captured(), quantidade)) {
                resultado.QUANTIDADE = quantidade > 0 ? quantidade : embalagem;
                texto.remove(fim.capturedStart(), fim.capturedLength());
            }
        }
        const QStringList palavras = texto.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Missing words come back as empty strings, so a label without a colour is handled without
        // a separate test.
        resultado.COD_ITEM = palavras.value(0);
        resultado.COD_COR = palavras.value(1);
        if (!dataset.Locate(QStringLiteral("ITEM_ESTOQUE_PUB"), composto())) {
            // The second search leaves the letter out. If that fails too, the codes are cleared,
            // and with COM_LETRA already false composto is empty, which is what opens the way to
            // the bar code searches below.
            resultado.COM_LETRA = false;
            if (!dataset.Locate(QStringLiteral("ITEM_ESTOQUE_PUB"), composto())) {
                resultado.COD_ITEM.clear();
                resultado.COD_COR.clear();
            }
        }
    }
    // A unit's bar code counts as one piece and replaces any quantity read from the label. It is
    // tried before the box code, so it wins if both would match.
    if (composto().isEmpty() && dataset.Locate(QStringLiteral("COD_BARRA"), codigo)) {
        resultado.COD_ITEM = dataset.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).AsString();
        resultado.QUANTIDADE = 1;
        return resultado;
    }
    if (composto().isEmpty() && dataset.Locate(QStringLiteral("COD_BARRA_CAIXA"), codigo)) {
        resultado.COD_ITEM = dataset.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).AsString();
        // Scanning a box counts its whole content: with a QTD_EMBALAGEM of 12, one reading gives
        // 12.
        resultado.QUANTIDADE = dataset.FieldByName(QStringLiteral("QTD_EMBALAGEM")).AsFloat();
    }
    return resultado;
}
