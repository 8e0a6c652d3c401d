// The totalisation of the service interface: the checks and completions a pending note passes
// before its consolidation, reported through the module's queue. Every outside value reaches SQL
// bound, and what it writes is undone together when a step fails.

#include <QStringList>
#include <cmath>

#include "core/connection/SQLDataSetVorn.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/session/udmGeral.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/incoming/udmNotasEntradaConsolidacao.h"
#include "platform/data/Field.h"
#include "platform/datetime/DateTime.h"
#include "platform/text/TextUtils.h"

using Consolidacao::CampoNota;
using Consolidacao::Texto;

namespace {

// Text returned by DataLivro when no closing date applies. It passes through StrToDate in
// ValidaLivroDiario like a stored date, so it must keep the day/month/year form, and it lies far
// enough back that a current entry date passes the comparison.
const QString kDataVazia = QStringLiteral("30/12/1899");
const QString kQuebra = QStringLiteral("\r\n");

// An accessory value of the note with the columns of its CFOP and ICMS split, and its words.
struct TAcessorio {
    const char* valor;
    const char* cfop;
    const char* base;
    const char* outros;
    const char* isento;
    // Shown when the value is above zero and its CFOP column is null.
    const char* semCfop;
    // Shown when the ICMS split differs from the value by more than 0.001.
    const char* naoFecha;
};

// Walked by both LimpaCfopAcessorios and ValidaValoresAcessorios, so a new row takes part in the
// clearing and in the checks. The clearing recognises the freight row by its VAL_FRETE text,
// because freight has rules of its own there; renaming that column here would send freight through
// the general rule.
const TAcessorio kAcessorios[] = {
    {"VAL_FRETE", "CFOP_ICMS_FRETE", "BASE_ICMS_FRETE", "VAL_ICMS_OUTROS_FRETE", "VAL_ICMS_ISENTO_FRETE",
     "Necessário informar o código fiscal do frete.",
     "Base ICMS/Outros/Isento de frete não fecham com o valor do frete."},
    {"VAL_SEGURO", "CFOP_ICMS_SEGURO", "BASE_ICMS_SEGURO", "VAL_ICMS_OUTROS_SEGURO", "VAL_ICMS_ISENTO_SEGURO",
     "Necessário informar o código fiscal do seguro.",
     "Base ICMS/Outros/Isento de seguro não fecham com o valor do seguro."},
    {"VAL_EMBALAGEM", "CFOP_ICMS_EMBALAGEM", "BASE_ICMS_EMBALAGEM", "VAL_ICMS_OUTROS_EMBALAGEM",
     "VAL_ICMS_ISENTO_EMBALAGEM", "Necessário informar o código fiscal da embalagem.",
     "Base ICMS/Outros/Isento de embalagem não fecham com o valor da embalagem."},
    {"VAL_ENCARGOS_FINANCEIROS", "CFOP_ICMS_ENC_FINANCEIRO", "BASE_ICMS_ENC_FINANCEIRO",
     "VAL_ICMS_OUTROS_ENC_FINANCEIRO", "VAL_ICMS_ISENTO_ENC_FINANCEIRO",
     "Necessário informar o código fiscal do encargo financeiro.",
     "Base ICMS/Outros/Isento de encargo financeiro não fecham com o valor do encargo financeiro."},
};

// Compares the exact text, so surrounding blanks make it false; ValidaModeloChaveAcesso trims the
// model before asking.
bool Modelo5557(const QString& modelo) {
    return modelo == QLatin1String("55") || modelo == QLatin1String("57");
}

// The two apportionment flags of the module, off while the mark is written and on again after it.
class TSemEventosCadastro {
public:
    // Holds references to the module's own flags, so the object must not outlive the module; it is
    // used as a local variable.
    TSemEventosCadastro(bool& estado, bool& dados) : estado_(estado), dados_(dados) {
        estado_ = false;
        dados_ = false;
    }
    // Sets both flags to true whatever they held before, and does so as well when an exception
    // leaves the scope.
    ~TSemEventosCadastro() {
        estado_ = true;
        dados_ = true;
    }

private:
    bool& estado_;
    bool& dados_;
};

}  // namespace

// The result comes from bPbNotaEntradaErro, the flag most steps test before they work, so a
// refused note is a false return. An exception takes the other path: the writes are undone, the
// note is read again and the exception goes on to the caller.
bool TdmNotasEntrada::Totalizar(bool bPfLimpar) {
    if (bPfLimpar) {
        MsgFront->Limpar();
    }
    TTransacaoSQL transacao(QStringLiteral("TOTALIZAR_NOTA"));
    try {
        ExecutaTotalizacao();
        transacao.Confirma();
    } catch (...) {
        // The undo has to come first: RelerNota refreshes from the database, and before the undo
        // it would read back the very marks that are being dropped.
        transacao.Desfaz();
        RelerNota();
        throw;
    }
    return !bPbNotaEntradaErro;
}

// Most steps return at once when bPbNotaEntradaErro is set, so the first problem silences the
// later ones. A new step needs the same test, or a guard here, and its place matters where it
// reads a field that another step completes.
void TdmNotasEntrada::ExecutaTotalizacao() {
    CarregaParametrosNota();
    if (!bPbNotaEntradaErro && Aplicacao->Marca() == QLatin1String("SCA")) {
        const QString modalidade = CampoNota(*this, "MODALIDADE").AsString();
        if (modalidade == QLatin1String("X") || modalidade == QLatin1String("Z")) {
            VerificaTransacaoCws();
        }
    }
    ValidaModelo55Importado();
    ValidaLivroDiario();
    ValidaFretePorFora();
    ValidaDepartamento();
    VerificaIndustrializacao();
    PerguntaImprimirNota();
    ValidaModeloChaveAcesso();
    // Must stay ahead of ValidaValoresAcessorios, which skips the accessories while
    // FRETE_USA_CODTRBUT_ITEM is 'S'. With a null freight, bPbFreteCodTributItens off and an
    // insurance of 50, this step turns the flag to 'N', and only then is the insurance split
    // checked.
    LimpaCfopAcessorios();
    ValidaValoresAcessorios();
    ValidaICMSSTObrigatorio();
    ValidaRateioICMSRetido();
    VerificaFreteItens();
    ValidaPedidoItens();
    VerificaDespesaVeiculo();
    VerificaDivergenciaNCM();
    AtualizaUFClienteUsuario();
    MarcaCancelar();
    ValidaItensNota(false, true);
    // AtualizaRateioFrete does not test the error flag itself, so the test is made here; without
    // it a refused note would still get its apportionment mark.
    if (!bPbNotaEntradaErro) {
        AtualizaRateioFrete();
    }
}

// After an undone run the note shows the stored row again, not the marks that were undone.
void TdmNotasEntrada::RelerNota() {
    TClientDataSet& capa = *cdsNFEntradaCon;
    if (!capa.Active()) {
        return;
    }
    const QString chave =
        QStringLiteral("EMPRESA;REVENDA;NUMERO_NOTA_FISCAL;SERIE_NOTA_FISCAL;TIPO_TRANSACAO;CONTADOR");
    // The key is copied while the cursor still stands on the note, since Cancel, CancelUpdates and
    // Refresh below can change the current row or move away from it.
    QVariantList valores;
    for (const QString& nome : TDataSet::SplitFieldNames(chave)) {
        valores.append(capa.FieldByName(nome).Value());
    }
    // An open edit is dropped first, then the changes already posted to the client dataset but not
    // applied, so that Refresh starts with nothing pending.
    if (capa.State() == dsEdit || capa.State() == dsInsert) {
        capa.Cancel();
    }
    capa.CancelUpdates();
    capa.Refresh();
    // Returns to the same note by its six key columns, as Refresh need not leave the cursor where
    // it was.
    capa.Locate(chave, valores);
}

// Compares the note's transaction type with the return type configured for the operation location
// in sPbScaLocalOperacao. A null configured type becomes empty text, so a note with a filled type
// is then refused and the message ends without a code.
void TdmNotasEntrada::VerificaTransacaoCws() {
    TValoresSQL valores;
    valores.Sessao().InteiroDoTexto(QStringLiteral("LOCAL"), sPbScaLocalOperacao);
    const QString esperada =
        PrimeiroValorSQL(
            QStringLiteral("select TIPO_TRANSACAO_RETORNO from SCA_LOCAL_OPERACAO_CWS where EMPRESA = "
                           ":EMPRESA and REVENDA = :REVENDA and ID_LOCAL_OPERACAO = :LOCAL"),
            valores.Params)
            .toString();
    if (esperada != CampoNota(*this, "TIPO_TRANSACAO").AsString()) {
        AvisaFrontend(Texto("O Tipo de Transação deve ser ") + esperada, itExit);
    }
}

// Runs before ValidaModeloChaveAcesso, so the key is judged here before the received XML table is
// consulted. A user without function 664 therefore needs the key on the note already, while one
// who holds it can still have it completed later.
void TdmNotasEntrada::ValidaModelo55Importado() {
    if (bPbNotaEntradaErro) {
        return;
    }
    if (CampoNota(*this, "COD_MODELO_NF_USOFISCAL").AsString() == QLatin1String("55") &&
        !dmGeral->PermissaoFuncao(Aplicacao->Usuario, 664) &&
        Trim(CampoNota(*this, "NFE_CHAVE_ACESSO").AsString()).isEmpty()) {
        AvisaFrontend(Texto("Para totaliza uma nota de modelo <55> é necessário importar uma NF-e."), itExit);
    }
}

// Only the first letter of Tipo counts, and it picks one of the closing dates of the numbering
// row. The date comes back as text, and kDataVazia stands for a missing row, a null column or an
// unknown letter.
QString TdmNotasEntrada::DataLivro(int Empresa, int Revenda, const QString& Tipo) {
    if (dmGeral->PermissaoFuncao(Aplicacao->Usuario, 121)) {
        return kDataVazia;
    }
    static const std::pair<QChar, const char*> kColunas[] = {
        {QLatin1Char('A'), "DTADIARIO_ADIANTAMENTO"}, {QLatin1Char('C'), "DTADIARIO_CHEQUE_PRE"},
        {QLatin1Char('D'), "DTA_LIVRO_DIARIO"},       {QLatin1Char('N'), "DTA_NOTADESPESA"},
        {QLatin1Char('P'), "DTADIARIO_CONTAS_PAGAR"}, {QLatin1Char('R'), "DTADIARIO_CONTAS_RECEBER"},
        {QLatin1Char('T'), "DTADIARIO_CARTAO"}};
    // sdsAuxiliar is shared with RevendaContabil, so each method closes it before changing the
    // command and again after reading. A method that leaves it open must not call the other one.
    sdsAuxiliar->Close();
    sdsAuxiliar->CommandText = QStringLiteral(
        "select DTA_LIVRO_DIARIO, DTADIARIO_CONTAS_RECEBER, DTADIARIO_CONTAS_PAGAR, DTADIARIO_CHEQUE_PRE, "
        "DTADIARIO_CARTAO, DTADIARIO_ADIANTAMENTO, DTA_NOTADESPESA from FAT_NUMERACAO_LIVROS where EMPRESA = "
        ":EMPRESA and REVENDA = :REVENDA");
    sdsAuxiliar->Params.Clear();
    sdsAuxiliar->Params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
    sdsAuxiliar->Params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Revenda);
    sdsAuxiliar->Open();
    QString data = kDataVazia;
    // An empty Tipo becomes the null character, which matches no entry of the table and leaves
    // kDataVazia as the result.
    const QChar letra = Tipo.isEmpty() ? QChar() : Tipo.at(0);
    for (const auto& [chave, coluna] : kColunas) {
        if (chave == letra && !sdsAuxiliar->IsEmpty()) {
            const TField& campo = sdsAuxiliar->FieldByName(QString::fromLatin1(coluna));
            if (!campo.IsNull()) {
                data = DateToStr(campo.AsDateTime());
            }
        }
    }
    sdsAuxiliar->Close();
    return data;
}

// Gives the branch whose books apply to the session's branch. A missing row is turned into 0, and
// 0 means that the session's branch keeps its own books.
int TdmNotasEntrada::RevendaContabil() {
    sdsAuxiliar->Close();
    sdsAuxiliar->CommandText = QStringLiteral(
        "select REVENDA_INTEGRACAO_CONTABIL from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = "
        ":REVENDA");
    sdsAuxiliar->Params.Clear();
    sdsAuxiliar->Params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    sdsAuxiliar->Params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    sdsAuxiliar->Open();
    const int revenda = sdsAuxiliar->IsEmpty() ? 0 : sdsAuxiliar->Fields(0).AsInteger();
    sdsAuxiliar->Close();
    return revenda != 0 ? revenda : Aplicacao->Revenda;
}

// Function 121 is tested here although DataLivro tests it too, which spares such a user both
// queries. RevendaContabil is evaluated as an argument, so it has finished with the shared dataset
// before DataLivro opens it.
void TdmNotasEntrada::ValidaLivroDiario() {
    if (bPbNotaEntradaErro || dmGeral->PermissaoFuncao(Aplicacao->Usuario, 121)) {
        return;
    }
    const TDateTime fechamento =
        StrToDate(DataLivro(Aplicacao->Empresa, RevendaContabil(), QStringLiteral("D")));
    // The closing day itself is closed: with the book issued up to 31/03, an entry dated 31/03
    // with no time part is refused and 01/04 passes.
    if (tPbDataEntradaSaida <= fechamento) {
        AvisaFrontend(Texto("[Erro 2199] Livro Diário definitivo da contabilidade já emitido."), itExit);
    }
}

void TdmNotasEntrada::ValidaFretePorFora() {
    if (bPbNotaEntradaErro) {
        return;
    }
    const TField& freteFora = CampoNota(*this, "VAL_FRETE_PF");
    if (bPbVINC_DOC_FPF) {
        // An amount within 0.001 of zero counts as no outside freight. Clearing bPbFretePorFora
        // also switches off the completeness test at the end of the method, so such a note needs
        // no freight tab.
        if (std::fabs(freteFora.AsFloat()) <= 0.001) {
            bPbFretePorFora = false;
        } else {
            // Both refusals share this text; %1 receives the option that was left unmarked.
            const QString aviso = Texto(
                                      "No tipo de transação está marcado para [Vincular documento Frete por "
                                      "Fora no processo de Nota "
                                      "de Despesa].") +
                                  kQuebra + QStringLiteral("%1") + kQuebra +
                                  Texto("Não é permitido prosseguir desta forma.");
            if (!bPbFretePorFora) {
                AvisaFrontend(
                    aviso.arg(Texto("Aqui foi desmarcada a opção [Lançar automaticamente Nota de Despesa, "
                                    "com os dados do frete por fora]")),
                    itExit);
                return;
            }
            if (!bPbEhConhecTransp) {
                AvisaFrontend(aviso.arg(Texto("Aqui foi desmarcada a opção [É Conhec. de Transporte]")),
                              itExit);
                return;
            }
        }
    }
    // These flags are true when their field is still missing, so a single one is enough to refuse
    // the note.
    const bool faltaCampo = bPbDespesaCliente || bPbDespesaNumero || bPbDespesaSerie || bPbDespesaTransacao ||
                            bPbDespesaContador || bPbNomeCliente || bPbDespesaOrigem ||
                            bPbDespesaDtaDocumento;
    // Also applies when the transaction type does not ask for the linked document. The null test
    // matters in that case, because the block above, which deals with empty amounts, was skipped.
    if (bPbFretePorFora && (faltaCampo || freteFora.IsNull())) {
        AvisaFrontend(Texto("Para lançar nota de frete, preencha todos os campos da aba Frete por Fora."),
                      itExit);
    }
}

void TdmNotasEntrada::ValidaDepartamento() {
    if (!bPbNotaEntradaErro && CampoNota(*this, "DEPARTAMENTO").IsNull()) {
        AvisaFrontend(Texto("[Erro 2183] É necessário informar o departamento."), itExit);
    }
}

// Works in both directions: models 55 and 57 need a key, and a key needs one of those models. A
// note that is to be printed here (bPbImprimir) is exempt from both, and from having a model at
// all.
void TdmNotasEntrada::ValidaModeloChaveAcesso() {
    if (bPbNotaEntradaErro || bPbImprimir) {
        return;
    }
    const QString modelo = Trim(CampoNota(*this, "COD_MODELO_NF_USOFISCAL").AsString());
    if (modelo.isEmpty()) {
        AvisaFrontend(Texto("O Modelo NF é obrigatório."), itExit);
        return;
    }
    if (Modelo5557(modelo)) {
        if (CampoNota(*this, "NFE_CHAVE_ACESSO").AsString().isEmpty()) {
            PreencheChaveAcessoRecebida();
        }
        // The field is read again because PreencheChaveAcessoRecebida may have just filled it. If
        // the lookup found nothing, the length is still 0 and the refusal comes from this test.
        if (CampoNota(*this, "NFE_CHAVE_ACESSO").AsString().size() != 44) {
            AvisaFrontend(
                Texto("Para Modelo NF igual a 55, 57, 65 ou 67 é obrigatório informar a Chave de Acesso "
                      "Nota Fiscal Eletrônica com 44 caracteres. Esta informação é obrigatória no SPED."),
                itExit);
            return;
        }
    }
    // Catches a key on another model, for instance model 01 with a key typed in.
    if (!Trim(CampoNota(*this, "NFE_CHAVE_ACESSO").AsString()).isEmpty() && !Modelo5557(modelo)) {
        AvisaFrontend(
            Texto("A Chave de Acesso Nota Fiscal Eletrônica foi informada. O Modelo NF deve ser igual a 55, "
                  "57, 65 ou 67."),
            itExit);
    }
}

// Looks the key up by issuer, number and series among the received XML notes. It gives up silently
// when a part is missing, leaving the message to the length test of ValidaModeloChaveAcesso.
void TdmNotasEntrada::PreencheChaveAcessoRecebida() {
    TClientDataSet& capa = *cdsNFEntradaCon;
    const QString numero = CampoNota(*this, "NUMERO_NOTA_FISCAL").AsString();
    const QString serie = CampoNota(*this, "SERIE_NOTA_FISCAL").AsString();
    if (numero.isEmpty() || serie.isEmpty()) {
        return;
    }
    TValoresSQL cliente;
    cliente.Inteiro(QStringLiteral("CLIENTE"), CampoNota(*this, "CLIENTE").AsInteger());
    bool numerico = false;
    // Stored as a number: leading zeros of the document drop.
    const qint64 cnpj =
        Trim(PrimeiroValorSQL(QStringLiteral("select CGC from FAT_PESSOA_JURIDICA where CLIENTE = :CLIENTE"),
                              cliente.Params)
                 .toString())
            .toLongLong(&numerico);
    // An empty document, or one stored with dots or a slash, does not convert as a whole and ends
    // the lookup here, instead of searching with 0 as the issuer.
    if (!numerico) {
        return;
    }
    TValoresSQL recebido;
    recebido.Inteiro(QStringLiteral("CNPJ"), cnpj)
        .Numero(QStringLiteral("NUMERO"), CampoNota(*this, "NUMERO_NOTA_FISCAL").AsFloat())
        .Texto(QStringLiteral("SERIE"), serie);
    const QString chave =
        PrimeiroValorSQL(
            QStringLiteral("select CHAVE_NFE from FAT_XMLNFE_RECEBIDO where CNPJ_EMISSOR = :CNPJ and "
                           "NUMERO_NOTA_FISCAL = :NUMERO and SERIE_NOTA_FISCAL = :SERIE"),
            recebido.Params)
            .toString();
    if (chave.isEmpty()) {
        return;
    }
    EditaNota();
    capa.FieldByName(QStringLiteral("NFE_CHAVE_ACESSO")).SetAsString(chave);
    capa.Post();
}

// Has work only while the note takes its tax codes from the items ('S'). Accessories without a
// value then lose their CFOP, so no code stays behind for an amount that does not exist.
void TdmNotasEntrada::LimpaCfopAcessorios() {
    TClientDataSet& capa = *cdsNFEntradaCon;
    if (bPbNotaEntradaErro || CampoNota(*this, "FRETE_USA_CODTRBUT_ITEM").AsString() != QLatin1String("S")) {
        return;
    }
    EditaNota();
    // Without freight the module option decides: with bPbFreteCodTributItens the note stays on
    // item codes and the freight CFOP is emptied, otherwise the flag goes to 'N' and the freight
    // CFOP is left as it is.
    if (CampoNota(*this, "VAL_FRETE").IsNull()) {
        if (bPbFreteCodTributItens) {
            capa.FieldByName(QStringLiteral("FRETE_USA_CODTRBUT_ITEM")).SetAsString(QStringLiteral("S"));
            capa.FieldByName(QStringLiteral("CFOP_ICMS_FRETE")).Clear();
        } else {
            capa.FieldByName(QStringLiteral("FRETE_USA_CODTRBUT_ITEM")).SetAsString(QStringLiteral("N"));
        }
    }
    for (const TAcessorio& acessorio : kAcessorios) {
        // Freight was settled above, including the case where its CFOP must stay, so the loop
        // passes over it.
        if (qstrcmp(acessorio.valor, "VAL_FRETE") != 0 && CampoNota(*this, acessorio.valor).IsNull()) {
            capa.FieldByName(QString::fromLatin1(acessorio.cfop)).Clear();
        }
    }
    capa.Post();
}

void TdmNotasEntrada::ValidaValoresAcessorios() {
    for (const TAcessorio& acessorio : kAcessorios) {
        const TField& valor = CampoNota(*this, acessorio.valor);
        // The error flag is tested on each round, so once it is set the remaining accessories are
        // passed over and the user is not given a list of messages.
        if (bPbNotaEntradaErro || valor.IsNull() || valor.AsFloat() <= 0 ||
            CampoNota(*this, "FRETE_USA_CODTRBUT_ITEM").AsString() == QLatin1String("S")) {
            continue;
        }
        if (CampoNota(*this, acessorio.cfop).IsNull()) {
            AvisaFrontend(Texto(acessorio.semCfop), itExit);
            continue;
        }
        double esperado = CampoNota(*this, acessorio.base).AsFloat();
        if (!bPbBaseCalculoReduzida) {
            esperado +=
                CampoNota(*this, acessorio.outros).AsFloat() + CampoNota(*this, acessorio.isento).AsFloat();
        }
        // Compared with a tolerance because sums of floating-point amounts are rarely exact. A
        // freight of 100.00 split as 60.00, 30.00 and 10.00 passes; with 9.99 as the last part the
        // difference of 0.01 is refused.
        if (std::fabs(valor.AsFloat() - esperado) > 0.001) {
            AvisaFrontend(Texto(acessorio.naoFecha), itExit);
        }
    }
}

void TdmNotasEntrada::ValidaICMSSTObrigatorio() {
    if (!bPbNotaEntradaErro && bPbBloquearEntradaSemICMST &&
        (CampoNota(*this, "VAL_BASE_ICM_RETIDO").AsFloat() == 0 ||
         CampoNota(*this, "VAL_ICMS_RETIDO").AsFloat() == 0)) {
        AvisaFrontend(
            Texto("[Erro e2650] Para essa transação é obrigatório informar base e valor de ICMS ST. ") +
                kQuebra,
            itExit);
    }
}

// Works over two runs. The first finds no answer and queues the question; a later run finds the
// answer in sPbRespostaUsarEstesVlrsICMSRet, where 'S' turns the option off and lets the note go
// on, and another answer refuses it.
void TdmNotasEntrada::ValidaRateioICMSRetido() {
    if (bPbNotaEntradaErro || !bPbUsarEstesVlrsICMSRet) {
        return;
    }
    QString falta;
    if (CampoNota(*this, "VAL_BASE_ICM_RETIDO").AsFloat() == 0) {
        falta = QStringLiteral("Base");
    }
    if (CampoNota(*this, "VAL_ICMS_RETIDO").AsFloat() == 0) {
        // Builds "Base", "Valor" or "Base e Valor" for the message, depending on which amounts are
        // zero.
        falta = falta.isEmpty() ? QStringLiteral("Valor") : falta + QStringLiteral(" e Valor");
    }
    if (falta.isEmpty()) {
        return;
    }
    const QString aviso = Texto(
                              "A opção <Usar estes valores p/ Rateio entre as peças com Subst.Tribut.> está "
                              "marcada, ") +
                          kQuebra + Texto("mas não há dados no(s) campo(s) [%1] de ICMS Retido.").arg(falta) +
                          kQuebra;
    if (sPbRespostaUsarEstesVlrsICMSRet.isEmpty()) {
        PerguntaFrontend(aviso + Texto("Deseja desmarcar opção?"),
                         QStringLiteral("RespostaUsarEstesVlrsICMSRet"), itExit);
    } else if (sPbRespostaUsarEstesVlrsICMSRet == QLatin1String("S")) {
        bPbUsarEstesVlrsICMSRet = false;
    } else {
        AvisaFrontend(aviso, itExit);
    }
}

void TdmNotasEntrada::ValidaPedidoItens() {
    // Applies only when purchase receiving control is on and the transaction's subtype is not 'D'.
    if (bPbNotaEntradaErro || sPbControleRececimentoCompra != QLatin1String("S") ||
        BuscaSubTipoTransacao(sPbTransacao) == QLatin1String("D")) {
        return;
    }
    const TValoresSQL chave = Consolidacao::ChaveNota(*this);
    // Every item of the note must come from a purchase order.
    const QVariant semPedido = PrimeiroValorSQL(
        QStringLiteral(
            "select count(*) from FAT_MOVIMENTO_ITEM where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
            "NUMERO_NOTA_FISCAL = :NUMERO and SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TIPO and "
            "CONTADOR = :CONTADOR and PEDIDO is null"),
        chave.Params);
    if (semPedido.toInt() > 0) {
        AvisaFrontend(Texto("Campo requerido não informado. [%1]").arg(QStringLiteral("Pedido")), itExit);
    }
}

// The expense the consolidation would post for the note's vehicle is already there.
void TdmNotasEntrada::VerificaDespesaVeiculo() {
    if (bPbNotaEntradaErro) {
        return;
    }
    TValoresSQL chave;
    QVariant despesa;
    // The existence query depends on the key that ChaveDespesaVeiculo fills in, so it runs only
    // when that call returns true; despesa is not needed for the check.
    if (ChaveDespesaVeiculo(chave, despesa) && DespesaVeiculoExiste(chave)) {
        AvisaFrontend(MensagemDespesaVeiculoExiste(), itExit);
    }
}

// Fills an empty CANCELAR with 'E', keeping a value that is already there. With
// bPbImprimeNFImportados the mark ends as 'C' in either case, so the order of the two blocks
// decides the final value.
void TdmNotasEntrada::MarcaCancelar() {
    if (bPbNotaEntradaErro) {
        return;
    }
    TClientDataSet& capa = *cdsNFEntradaCon;
    if (CampoNota(*this, "CANCELAR").IsNull()) {
        EditaNota();
        capa.FieldByName(QStringLiteral("CANCELAR")).SetAsString(QStringLiteral("E"));
        capa.Post();
    }
    if (!bPbNotaEntradaErro && bPbImprimeNFImportados) {
        EditaNota();
        capa.FieldByName(QStringLiteral("CANCELAR")).SetAsString(QStringLiteral("C"));
        capa.Post();
    }
}

// Moves the mark one step: 'R' becomes 'F', a null or other value becomes 'T', and 'F' is final
// and stays untouched.
void TdmNotasEntrada::AtualizaRateioFrete() {
    TClientDataSet& capa = *cdsNFEntradaCon;
    const QString semRateio = CampoNota(*this, "NF_SEMRATEIO").AsString();
    if (!bPbUsaRateioFrete || semRateio == QLatin1String("F")) {
        return;
    }
    // Lives until the method returns, so the edit, the assignment and the Post all run with both
    // flags off. A narrower scope would put them on again before the Post.
    TSemEventosCadastro semEventos(bPbRodarDtsCadastroStateChange, bPbRodarDtsCadastroDataChange);
    EditaNota();
    capa.FieldByName(QStringLiteral("NF_SEMRATEIO"))
        .SetAsString(semRateio == QLatin1String("R") ? QStringLiteral("F") : QStringLiteral("T"));
    capa.Post();
}
