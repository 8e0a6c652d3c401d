// The checks and small adjustments the consolidation of a stored note runs before anything is
// posted. Each reports through the queue: a warning refuses the run, a question waits for its answer.

#include <QVariant>
#include <cmath>

#include "core/messages/DlgFrontend.h"
#include "core/context/uAplicacao.h"
#include "modules/crm/udmFaturamento.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/incoming/udmNotasEntradaConsolidacao.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

using Consolidacao::CampoNota;
using Consolidacao::ChaveNota;
using Consolidacao::Texto;

namespace Consolidacao {

// Decodes the literal as UTF-8 because the messages carry accented Portuguese text, so a source
// file saved in another encoding would garble what the user reads.
QString Texto(const char* s) {
    return QString::fromUtf8(s);
}

// Hands out the live field of the note's current row, so a setter called on the result changes the
// dataset itself. The const on notas does not prevent this, since it covers the dataset pointer
// and not what it points to. Column names are plain ASCII, which is why Latin-1 is enough here.
TField& CampoNota(const TdmNotasEntrada& notas, const char* nome) {
    return notas.cdsNFEntradaCon->FieldByName(QString::fromLatin1(nome));
}

// Builds the parameters that identify the stored note from its current field values. Sessao()
// supplies the company and branch, and the parameter names added here must match the placeholders
// of the SQL they are used with.
TValoresSQL ChaveNota(const TdmNotasEntrada& notas) {
    TValoresSQL chave;
    chave.Sessao()
        .Inteiro(QStringLiteral("NUMERO"), CampoNota(notas, "NUMERO_NOTA_FISCAL").AsLargeInt())
        .Texto(QStringLiteral("SERIE"), CampoNota(notas, "SERIE_NOTA_FISCAL").AsString())
        .Texto(QStringLiteral("TIPO"), CampoNota(notas, "TIPO_TRANSACAO").AsString())
        .Inteiro(QStringLiteral("CONTADOR"), CampoNota(notas, "CONTADOR").AsLargeInt());
    return chave;
}

}  // namespace Consolidacao

namespace {

// The answers and flags are compared with this exactly, so a lower-case "s" does not count as a
// yes.
const QString kSim = QStringLiteral("S");

}  // namespace

// Opens the row for editing only when it is not already being edited or inserted, so a change in
// progress simply continues. The methods below that write to the note call this first, set their
// fields and finish with GravaNota.
void TdmNotasEntrada::EditaNota() {
    if (cdsNFEntradaCon->State() != dsEdit && cdsNFEntradaCon->State() != dsInsert) {
        cdsNFEntradaCon->Edit();
    }
}

// Posts without looking at the dataset state, so it has to be paired with an earlier EditaNota.
void TdmNotasEntrada::GravaNota() {
    cdsNFEntradaCon->Post();
}

// Looks up the status of the stored note and reports true only for "F". A note with no stored row,
// or with any other status, counts as not consolidated. Unlike ChaveNota, company and branch come
// from the note itself and not from the session.
bool TdmNotasEntrada::VerificaNFJaConsolidada() {
    // The transaction as it was read: an edit of the key must not hide the stored row.
    const TField& tipo = CampoNota(*this, "TIPO_TRANSACAO");
    // A null old value means there is no earlier reading to go back to, so the current transaction
    // is used instead.
    const QString tipoLido = tipo.OldValue().isNull() ? tipo.AsString() : tipo.OldValue().toString();
    TValoresSQL chave;
    chave.Inteiro(QStringLiteral("EMPRESA"), CampoNota(*this, "EMPRESA").AsLargeInt())
        .Inteiro(QStringLiteral("REVENDA"), CampoNota(*this, "REVENDA").AsLargeInt())
        .Inteiro(QStringLiteral("NUMERO"), CampoNota(*this, "NUMERO_NOTA_FISCAL").AsLargeInt())
        .Texto(QStringLiteral("SERIE"), CampoNota(*this, "SERIE_NOTA_FISCAL").AsString())
        .Texto(QStringLiteral("TIPO"), tipoLido)
        .Inteiro(QStringLiteral("CONTADOR"), CampoNota(*this, "CONTADOR").AsLargeInt());
    return PrimeiroValorSQL(
               QStringLiteral("select STATUS from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and "
                              "REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO and "
                              "SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TIPO and CONTADOR = "
                              ":CONTADOR"),
               chave.Params)
               .toString() == QLatin1String("F");
}

// Walks every item from the first and adds up its freight, giving 0 when there are no items. The
// item cursor is left past the last row, so a caller that relies on the current item has to
// position it again.
double TdmNotasEntrada::SomaFreteItens() {
    double total = 0;
    cdsItemNFCon->First();
    while (!cdsItemNFCon->Eof()) {
        total += cdsItemNFCon->FieldByName(QStringLiteral("VAL_FRETE")).AsFloat();
        cdsItemNFCon->Next();
    }
    return total;
}

void TdmNotasEntrada::VerificaNotaConsolidada() {
    if (!bPbNotaEntradaErro && VerificaNFJaConsolidada()) {
        AvisaFrontend(Texto("Nota Fiscal já foi consolidada. A consolidação não será realizada."), itExit);
    }
}

// Compares month and year but not the day: with processing on 31 March, an entry on 1 March
// passes. The year needs its own test, or January of one year would match January of the next.
void TdmNotasEntrada::VerificaMesAnoEntrada() {
    if (bPbNotaEntradaErro) {
        return;
    }
    const TDateTime entrada = CampoNota(*this, "DTA_ENTRADA_SAIDA").AsDateTime();
    if (MonthOf(entrada) != MonthOf(Aplicacao->DataProcessamento) ||
        YearOf(entrada) != YearOf(Aplicacao->DataProcessamento)) {
        AvisaFrontend(
            Texto("Mês e Ano de Entrada do Documento devem coincidir com Mês e Ano de Processamento."),
            itExit);
    }
}

// Checks the access key against the data typed on the note. A note without a key is let through.
// On a mismatch the outcome depends on sPbRespostaChaveNFeDiferente: empty asks the question,
// anything other than "S" refuses, and "S" accepts the difference and marks the received XML as
// imported.
void TdmNotasEntrada::VerificaChaveAcesso() {
    const QString chave = CampoNota(*this, "NFE_CHAVE_ACESSO").AsString();
    if (bPbNotaEntradaErro || chave.isEmpty()) {
        return;
    }
    const int cliente = CampoNota(*this, "CLIENTE").AsInteger();
    const QString uf = dmFuncoesGerais->RetornaUFCliente(Aplicacao->Empresa, Aplicacao->Revenda, cliente);
    QString diferencas;
    // The key carries these values in fixed-width form, so the note's data is cut to match: a
    // document dated 15 March 2024 goes in as "2403", and model, series and number are limited to
    // 2, 3 and 9 characters. The differences found come back in diferencas and are shown in the
    // question.
    const bool confere = dmFaturamento->ValidaChaveAcessoNFe(
        chave, uf, FormatDateTime(QStringLiteral("yymm"), CampoNota(*this, "DTA_DOCUMENTO").AsDateTime()),
        CampoNota(*this, "COD_MODELO_NF_USOFISCAL").AsString().left(2),
        CampoNota(*this, "SERIE_NOTA_FISCAL").AsString().left(3),
        CampoNota(*this, "NUMERO_NOTA_FISCAL").AsString().left(9), cliente, diferencas);
    if (confere) {
        return;
    }
    if (sPbRespostaChaveNFeDiferente.isEmpty()) {
        PerguntaFrontend(
            Texto("Dados da Nota Fiscal informados [%1], não conferem com a chave da NF-e. Confirma a "
                  "Entrada?")
                .arg(diferencas),
            QStringLiteral("RespostaChaveNFeDiferente"), itExit);
    } else if (sPbRespostaChaveNFeDiferente != kSim) {
        AvisaFrontend(
            Texto("Chave NFe não confere com dados informados e confirmação de seguimento não autorizada "),
            itExit);
    } else {
        TValoresSQL valores;
        valores.Texto(QStringLiteral("CHAVE"), chave);
        ExecutaSQL(QStringLiteral("update FAT_XMLNFE_RECEBIDO set IMPORTADO = 'S' where CHAVE_NFE = :CHAVE"),
                   valores.Params);
    }
}

// Keeps the future-delivery flag and the link to the simple invoice consistent. With the option
// on, the link must already be there and nothing is written. With it off, the link is cleared and
// the flag set to "N", so data imported earlier does not stay attached to an ordinary note.
void TdmNotasEntrada::VerificaEntregaFutura() {
    if (bPbNotaEntradaErro) {
        return;
    }
    if (bPbEhNFEncomEntregaFut) {
        if (CampoNota(*this, "CONTATO_NFSIMPLES_FATURA").IsNull()) {
            AvisaFrontend(
                Texto("Foi marcado o campo <Nota é de Encomendas p/Recebimento Futuro.>, porém, não houve "
                      "importação dos dados da nota de simples fatura\r\nPara continuar, desmarque esta "
                      "opção ou faça a importação!"),
                itExit);
        }
        return;
    }
    EditaNota();
    CampoNota(*this, "CONTATO_NFSIMPLES_FATURA").Clear();
    CampoNota(*this, "ENCOMENDA_ENTREGA_FUTURA").SetAsString(QStringLiteral("N"));
    GravaNota();
}

// When the entry date is locked, replaces whatever was typed with the processing date. After that,
// the month and year test in VerificaMesAnoEntrada holds as long as the processing date stays the
// same.
void TdmNotasEntrada::BloqueiaDataEntrada() {
    if (bPbNotaEntradaErro || !bPbBloquearDataEntrada) {
        return;
    }
    EditaNota();
    CampoNota(*this, "DTA_ENTRADA_SAIDA").SetAsDateTime(Aplicacao->DataProcessamento);
    GravaNota();
}

void TdmNotasEntrada::VerificaPermissaoTransacao() {
    if (!bPbNotaEntradaErro &&
        !dmGeral->ValidaTransacaoGrupoUsuario(
            Aplicacao->Usuario, CampoNota(*this, "TIPO_TRANSACAO").AsString(), false, QString())) {
        AvisaFrontend(Texto("Usuário não possui permissão para utilização da transação "), itExit);
    }
}

// Applies only to reversal adjustment notes, which need a written justification in the additional
// data of the contact.
void TdmNotasEntrada::VerificaJustificativaEstorno() {
    if (bPbNotaEntradaErro || CampoNota(*this, "NF_AJUSTE_ESTORNO").AsString() != kSim) {
        return;
    }
    TValoresSQL valores;
    valores.Sessao().Inteiro(QStringLiteral("CONTATO"), CampoNota(*this, "CONTATO").AsLargeInt());
    const QVariantList linha = PrimeiraLinhaSQL(
        QStringLiteral(
            "SELECT OBSERVACAO_ALTERADA FROM FAT_DADO_ADICIONAL WHERE EMPRESA = :EMPRESA AND REVENDA = "
            ":REVENDA AND CONTATO = :CONTATO"),
        valores.Params);
    // A missing row and an empty text are treated alike. The row test has to come first, because
    // linha[0] does not exist when nothing was found.
    if (linha.isEmpty() || linha[0].toString().isEmpty()) {
        AvisaFrontend(
            Texto("Necessario informar uma justificativa para a geração da nota de Ajuste de Estorno!\r\n "
                  "Informe a justificativa na aba < Observação Alterada >"),
            itExit);
    }
}

// Refreshes the customer's state from the register and stamps the current user on the note,
// overwriting whatever both fields held.
void TdmNotasEntrada::AtualizaUFClienteUsuario() {
    if (bPbNotaEntradaErro) {
        return;
    }
    EditaNota();
    CampoNota(*this, "UF_CLIENTE")
        .SetAsString(dmFuncoesGerais->RetornaUFCliente(Aplicacao->Empresa, Aplicacao->Revenda,
                                                       CampoNota(*this, "CLIENTE").AsInteger()));
    CampoNota(*this, "USUARIO").SetAsInteger(Aplicacao->Usuario);
    GravaNota();
}

// For type "1" this settles the print decision as no and marks the question as already asked. It
// has to run before PerguntaImprimirNota, which returns at once when bPbPerguntou is set.
void TdmNotasEntrada::VerificaIndustrializacao() {
    if (CampoNota(*this, "TIPO_INDUSTRIALIZACAO").AsString() == QLatin1String("1")) {
        bPbPerguntou = true;
        imprime_nota = false;
        bPbImprimir = false;
    }
}

void TdmNotasEntrada::PerguntaImprimirNota() {
    if (bPbPerguntou) {
        return;
    }
    // A bPbClienteCws run never gets the question and is treated further down as if the answer
    // were yes.
    if (!bPbClienteCws && sPbRespostaImprimirNF.isEmpty()) {
        // Unanswered, the question stays open: a later call without the answer asks it again
        // instead of posting the note as if the clerk had said no.
        PerguntaFrontend(QStringLiteral("Emitir (Imprimir) Nota Fiscal?"),
                         QStringLiteral("RespostaImprimirNF"), itExit);
        imprime_nota = false;
        bPbImprimir = false;
        return;
    }
    const bool imprimir = bPbClienteCws || sPbRespostaImprimirNF == kSim;
    // ValidaVendedor runs only when printing is wanted, so a "no" neither demands a seller nor
    // touches the service record. With the answer "N" both values are false, they compare equal
    // below, and the question is closed.
    imprime_nota = imprimir && ValidaVendedor();
    bPbImprimir = imprime_nota;
    // A print refused for want of a seller is not settled as "no print": the next call checks again
    // rather than posting a note the clerk asked to issue.
    bPbPerguntou = imprime_nota == imprimir;
}

// Confirms that the user is registered as a seller in this branch and queues a warning if not. It
// is more than a test: with a contact number set, it also writes that seller to the service
// record, and calling it again repeats the same update.
bool TdmNotasEntrada::ValidaVendedor() {
    TValoresSQL valores;
    valores.Sessao().Inteiro(QStringLiteral("USUARIO"), Aplicacao->Usuario);
    const QVariant vendedor = PrimeiroValorSQL(
        QStringLiteral(
            "select VENDEDOR from FAT_VENDEDOR where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
            "USUARIO = :USUARIO"),
        valores.Params);
    if (!vendedor.isValid()) {
        AvisaFrontend(
            Texto("[Erro 2031] Usuário não está cadastrado como Vendedor. O cadastro deve ser feito em "
                  "Faturamento - Cadastros - Vendedores - Cadastro Vendedores."),
            itExit);
        return false;
    }
    if (iPbNr_Contato > 0) {
        TValoresSQL atendimento;
        atendimento.Sessao()
            .Inteiro(QStringLiteral("VENDEDOR"), vendedor.toLongLong())
            .Inteiro(QStringLiteral("CONTATO"), iPbNr_Contato);
        ExecutaSQL(
            QStringLiteral("update OFI_ATENDIMENTO set VENDEDOR = :VENDEDOR where EMPRESA = :EMPRESA and "
                           "REVENDA = :REVENDA and CONTATO = :CONTATO"),
            atendimento.Params);
    }
    return true;
}

// Repeats the seller check for a run that will print, including one where bPbImprimir was set
// without going through PerguntaImprimirNota. The result is not used here because ValidaVendedor
// queues its own warning.
void TdmNotasEntrada::VerificaVendedorImpressao() {
    if (!bPbNotaEntradaErro && bPbImprimir) {
        ValidaVendedor();
    }
}

// Printing requires a cash desk numbered 1 or higher. Otherwise the user's desk is only a default:
// a value already in sPbCaixa is kept.
void TdmNotasEntrada::VerificaCaixaUsuario() {
    if (bPbNotaEntradaErro) {
        return;
    }
    if (bPbImprimir && Aplicacao->CaixaUsuarioRevenda < 1) {
        AvisaFrontend(
            Texto("[Erro 2066] Usuário não possui caixa vinculado. Vincule um caixa para o usuário em "
                  "Configuração - Cadastros - Menus/Usuários - Usuários e Permissões, aba [Acesso Menus], "
                  "campo [Caixa]."),
            itExit);
    } else if (sPbCaixa.isEmpty()) {
        sPbCaixa = QString::number(Aplicacao->CaixaUsuarioRevenda);
    }
}

// Clears the fiscal codes of the accessory charges, but only when the note will be printed or its
// freight already follows the items' tax code.
void TdmNotasEntrada::LimpaCFOPValoresAcessorios() {
    if (bPbNotaEntradaErro ||
        (!bPbImprimir && CampoNota(*this, "FRETE_USA_CODTRBUT_ITEM").AsString() != kSim)) {
        return;
    }
    bool algum = false;
    for (const char* valor : {"VAL_FRETE", "VAL_SEGURO", "VAL_EMBALAGEM", "VAL_ENCARGOS_FINANCEIROS"}) {
        // Tests for null, not for zero, so a charge stored as 0.00 still counts as filled in. With
        // all four null the method leaves before EditaNota and the note stays untouched.
        algum = algum || !CampoNota(*this, valor).IsNull();
    }
    if (!algum) {
        return;
    }
    EditaNota();
    // Freight is handled apart from the other charges: its code is cleared only when it takes the
    // items' tax code, and is otherwise kept with the flag set to "N". The other three codes are
    // cleared either way.
    if (bPbFreteCodTributItens) {
        CampoNota(*this, "FRETE_USA_CODTRBUT_ITEM").SetAsString(kSim);
        CampoNota(*this, "CFOP_ICMS_FRETE").Clear();
    } else {
        CampoNota(*this, "FRETE_USA_CODTRBUT_ITEM").SetAsString(QStringLiteral("N"));
    }
    for (const char* cfop : {"CFOP_ICMS_SEGURO", "CFOP_ICMS_EMBALAGEM", "CFOP_ICMS_ENC_FINANCEIRO"}) {
        CampoNota(*this, cfop).Clear();
    }
    GravaNota();
}

void TdmNotasEntrada::VerificaFreteItens() {
    if (bPbNotaEntradaErro || bPbUsarEsteVlrFreteRateio) {
        return;
    }
    dPbTotalFreteItens = SomaFreteItens();
    const double frete = CampoNota(*this, "VAL_FRETE").AsFloat();
    // Half a cent of tolerance absorbs the rounding of a floating-point sum while still catching a
    // real difference: 100.00 against 99.99 differs by 0.01 and is refused.
    if (std::fabs(frete - dPbTotalFreteItens) > 0.005) {
        const QString formato = QStringLiteral("###,##0.00");
        AvisaFrontend(
            Texto("Diferença entre Valor do Frete informado na aba < Valores > Valores Acessórios campo "
                  "Frete > [%1] e a soma dos valores dos Fretes informados nos itens [%2]. Estes dois "
                  "valores precisam fechar entre si.")
                .arg(FormatFloat(formato, frete), FormatFloat(formato, dPbTotalFreteItens)),
            itExit);
    }
}

// Average cost is used only when the option is on, the note is a reversal adjustment, and its
// transaction has type "E" and subtype "N". After an earlier error the flag keeps its previous
// value.
void TdmNotasEntrada::DecideCustoMedio() {
    if (bPbNotaEntradaErro) {
        return;
    }
    const QVariantList transacao = PrimeiraLinhaSQL(
        QStringLiteral("select TIPO, SUBTIPO_TRANSACAO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :T"),
        TValoresSQL().Texto(QStringLiteral("T"), CampoNota(*this, "TIPO_TRANSACAO").AsString()).Params);
    // The isEmpty test must stay ahead of the indexed reads, since an unknown transaction returns
    // no columns to index.
    bPbUsarCustoMedio = bPbCustoMedio && CampoNota(*this, "NF_AJUSTE_ESTORNO").AsString() == kSim &&
                        !transacao.isEmpty() && transacao[0].toString() == QLatin1String("E") &&
                        transacao[1].toString() == QLatin1String("N");
}

// Looks for a note already entered with the same number and series for this supplier. Series "EP"
// is exempt, and an incomplete key is not checked. A user without function 456 is refused
// outright, while one who has it is asked and may go on.
void TdmNotasEntrada::VerificaMesmoNumeroFornecedor() {
    const QString numero = CampoNota(*this, "NUMERO_NOTA_FISCAL").AsString();
    const QString serie = CampoNota(*this, "SERIE_NOTA_FISCAL").AsString();
    const QString cliente = CampoNota(*this, "CLIENTE").AsString();
    if (bPbNotaEntradaErro || numero.isEmpty() || serie.isEmpty() || cliente.isEmpty() ||
        serie == QLatin1String("EP")) {
        return;
    }
    QString numeroExistente;
    QString serieExistente;
    QString fornecedorExistente;
    if (!dmGeral->ExisteNFMesmaNumeracaoSerieFornecedor(numero, serie, cliente, numeroExistente,
                                                        serieExistente, fornecedorExistente)) {
        return;
    }
    const QString texto = Texto(
        "Nota Fiscal/Série já foi digitada para o mesmo fornecedor(CNPJ/CPF).\r\n"
        "Nota Fiscal [%1 - %2]\r\n"
        "Fornecedor  [%3]\r\n"
        "Empresa/Revenda [%4] %5\r\n"
        "\r\n"
        "Não será possível cadastrar a nova nota\r\n"
        "O usuário deve possuir a função 456 para incluir uma nova nota com a mesma "
        "numeração.");
    auto mensagem = [&](const QString& cauda) {
        // Passing all the texts in one arg call replaces the markers in a single pass, so a
        // supplier name that happens to contain "%5" is not expanded again.
        return texto.arg(numeroExistente, serieExistente, fornecedorExistente, QString(), cauda);
    };
    if (!dmGeral->PermissaoFuncao(Aplicacao->Usuario, 456)) {
        AvisaFrontend(mensagem(QString()), itExit);
    } else if (sPbRespostaUsarMesmoNumeroNF.isEmpty()) {
        PerguntaFrontend(mensagem(QStringLiteral(". Prosseguir?")),
                         QStringLiteral("RespostaUsarMesmoNumeroNF"), itExit);
    } else if (sPbRespostaUsarMesmoNumeroNF == QLatin1String("N")) {
        AvisaFrontend(
            Texto("Número NF já existe para série e resposta para usar mesmo número foi não, processo "
                  "cancelado!"),
            itExit);
    }
}
