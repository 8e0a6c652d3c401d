// The payload import of one NF-e (TdmNotasEntrada::ImportarNfe): the import dialog's own engine run
// with the caller's options instead of its controls. What differs from the dialog is kept here, each
// in one place: the options come from the payload, the answers from its character fields, every
// message box goes to MsgFront, the item mapping is confirmed by the caller's list and a missing
// stock item is handed back as a record to register. One call is one transaction: whatever stops it
// leaves the database as it was.

#include <QCheckBox>
#include <QLineEdit>
#include <cmath>

#include "controls/edits/EditNumero.h"
#include "controls/search/EditSelRegistro.h"
#include "core/messages/DlgFrontend.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/uImportaItemDevolucao.h"
#include "import/ufrmImportaNFe.h"
#include "modules/crm/udmCAC.h"
#include "modules/incoming/uImportarNfePayload.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"
#include "platform/ui/DialogRedirect.h"

namespace {

QString Texto(const char* s) {
    return QString::fromUtf8(s);
}

const QString kJaExiste = Texto("Já existe uma nota fiscal com o mesmo número cadastrada no sistema.");
const QString kNovoContador = QStringLiteral("\rIncluir a nota fiscal com um novo número no contador ?");

bool Sim(QChar resposta) {
    return resposta == QLatin1Char('S');
}

TParams ChaveNota(double numero, const QString& serie, const QString& transacao) {
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    chave.CreateParam(ftFloat, QStringLiteral("NUMERO")).SetAsFloat(numero);
    chave.CreateParam(ftString, QStringLiteral("SERIE")).SetAsString(serie);
    chave.CreateParam(ftString, QStringLiteral("TRANSACAO")).SetAsString(transacao);
    return chave;
}

const QString kOndeChave = QStringLiteral(
    " from FAT_MOVIMENTO_CAPA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = "
    ":NUMERO and SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TRANSACAO");

}  // namespace

// The import dialog as the payload's engine: its item step also reports each refused item.
class TDialogoPayload : public TfrmImportaNFe {
public:
    explicit TDialogoPayload(TdmNotasEntrada& modulo) : modulo_(modulo) {}

    bool ImportaItemXML(TNotaFiscalEletronica& Nota, int Indice) override {
        const int mensagens = modulo_.MsgFront->TotalMsgs();
        bool importado = false;
        try {
            importado = TfrmImportaNFe::ImportaItemXML(Nota, Indice);
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            throw Exception(Texto("Processo abortado! Erro na inclusão item! ") +
                            QuotedStr(QString::fromUtf8(e.what())));
        }
        // Batch mode keeps the item's texts instead of showing them.
        if (!sPbMsgAdvertTrasquel.isEmpty()) {
            modulo_.AvisaFrontend(sPbMsgAdvertTrasquel, itSemInterrupcao);
            sPbMsgAdvertTrasquel.clear();
        }
        if (!sPbMsgErroTrasquel.isEmpty()) {
            modulo_.AvisaFrontend(sPbMsgErroTrasquel, itExit);
            sPbMsgErroTrasquel.clear();
        }
        // The caller must learn which item stopped the import, also when the engine said nothing.
        if (!importado && modulo_.MsgFront->TotalMsgs() == mensagens) {
            const TProduto& produto = *Nota.Produtos.at(static_cast<size_t>(Indice));
            modulo_.AvisaFrontend(Texto("O item [%1] (posição %2 da nota) não pôde ser importado.")
                                      .arg(produto.cProd.Value())
                                      .arg(Indice + 1),
                                  itExit);
        }
        return importado;
    }

private:
    TdmNotasEntrada& modulo_;
};

class TImportacaoNfePayload {
public:
    TImportacaoNfePayload(TdmNotasEntrada& modulo, TImportarNfePayload& payload)
        : modulo_(modulo), payload_(payload), nota_(*payload.NotaFiscalEletronica) {}

    void Executa();

private:
    bool Prepara();
    bool DocumentoValido();
    bool Abandona(double numero);
    bool TrataNumeroRepetido();
    void PreencheDialogo(TDialogoPayload& dialogo);
    void ImportaNaTransacao(TDialogoPayload& dialogo);
    void Conclui(TDialogoPayload& dialogo);
    void Desfaz(bool propria);
    TModalResult Caixa(const TMessageDialogSpec& caixa);
    void MapeamentoDoChamador(TClientDataSet& lista);
    int ItemNaoCadastrado(const TProduto& produto, const QString& codigo);
    void Para(TDlgFrontInterruptType interrupcao) { modulo_.MsgFront->AtualizarInterrupcao(interrupcao); }

    TdmNotasEntrada& modulo_;
    TImportarNfePayload& payload_;
    TNotaFiscalEletronica& nota_;
    std::unique_ptr<TClientDataSet> itensOrigem_;
    QString serie_;
};

void TdmNotasEntrada::ImportarNfe(TImportarNfePayload& payload) {
    MsgFront->Limpar();
    MsgFront->InformacoesComplementares = nullptr;
    InformacoesImportacao.reset();
    TImportacaoNfePayload(*this, payload).Executa();
}

void TImportacaoNfePayload::Executa() {
    // Each call searches its own counter: a counter kept from another note could name that note.
    modulo_.iPbContador = 0;
    // A refused call hands back nothing of the call before it.
    modulo_.bPbNotaImportada = false;
    if (!Prepara() || modulo_.ValidaImportarNfe(payload_) || !DocumentoValido()) {
        return;
    }
    payload_.SubtipoTransacao = modulo_.BuscaSubTipoTransacao(payload_.Transacao);
    serie_ = QString::number(nota_.Identificacao->serie);
    payload_.GerarPreNota = Sim(payload_.RespostaPreNotaXML);

    const TMessageRedirect caixas([this](const TMessageDialogSpec& caixa) { return Caixa(caixa); });
    TDialogoPayload dialogo(modulo_);
    // Closing the dialog keeps no option of the payload as a person's saved choice.
    struct TFecha {
        TDialogoPayload& dialogo;
        ~TFecha() {
            dialogo.bPbTrasquel = true;
            dialogo.reject();
        }
    } fecha{dialogo};
    const bool propria = !dmConexao->EmTransacao();
    if (propria && !dmConexao->IniciaTransacao()) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    bool confirmada = false;
    try {
        if (payload_.ImprimeNFImportados) {
            // The pre-note is numbered by a contact of its own, which goes with the rest of the import.
            nota_.Identificacao->nNF = dmCAC->NovoContatoSemReler(
                QStringLiteral("F"), QStringLiteral("NOTA FISCAL ENTRADA"), QStringLiteral("P"),
                QStringLiteral("E"), Trim(payload_.Departamento).toInt(), modulo_.Tipo_Contato,
                modulo_.Sub_Tipo_Contato, Aplicacao->Usuario, Aplicacao->Usuario,
                Trim(payload_.CodFornecedor).toInt(), modulo_.Forma_Contato, modulo_.Origem_Trafego, 0,
                QString(), QString(), 0, 0);
            serie_ = QStringLiteral("EP");
        }
        if (payload_.GerarPreNota || TrataNumeroRepetido()) {
            dialogo.AbreSemTela();
            PreencheDialogo(dialogo);
            ImportaNaTransacao(dialogo);
            confirmada = modulo_.bPbNotaImportada && !modulo_.MsgFront->ErroProcesso;
        }
        if (confirmada && propria && !dmConexao->ComitaTransacao()) {
            throw Exception(dmConexao->GetMensagemErro());
        }
    } catch (const EAbort&) {
        // A silent stop: what the queue holds says why, when anything.
        confirmada = false;
    } catch (...) {
        Desfaz(propria);
        if (propria) {
            GravaLogFalhaDevolucao(std::current_exception());
        }
        throw;
    }
    if (!confirmada) {
        Desfaz(propria);
        // What the order rule asked to keep outside the database stays kept.
        if (dialogo.bNaoImportaXMLSemPedido) {
            dialogo.GravaPedidosNaoEncontrados();
        }
        return;
    }
    Conclui(dialogo);
}

void TImportacaoNfePayload::Desfaz(bool propria) {
    modulo_.bPbNotaImportada = false;
    if (propria && dmConexao->EmTransacao()) {
        dmConexao->RollbackTransacao();
    }
    // Their rows were written by the transaction just undone.
    for (TClientDataSet* dados : {modulo_.cdsNFEntradaItem, modulo_.cdsNFEntradaCon}) {
        if (dados->Active() && dados->State() != dsBrowse) {
            dados->Cancel();
        }
        dados->Close();
    }
}

// The origin of a devolution and the not-found-orders state of this call; false stops it.
bool TImportacaoNfePayload::Prepara() {
    modulo_.dtsIERSelecionado->SetDataSet(dmPeca->cdsIERSelecionado);
    modulo_.dtsIESelecionado->SetDataSet(dmPeca->cdsIESelecionado);
    payload_.EmpresaOrigem = payload_.RevendaOrigem = payload_.OperacaoOrigem = payload_.NFOrigem = 0;
    if (!payload_.Validar) {
        return !modulo_.MsgFront->ErroProcesso;
    }
    bool numeros = false;
    const qint64 notaOrigem = Trim(payload_.NotaOrigem).toLongLong(&numeros);
    bool fornecedorOk = false;
    const qint64 fornecedor = Trim(payload_.CodFornecedor).toLongLong(&fornecedorOk);
    if (!numeros || !fornecedorOk) {
        // The validation that follows names what is wrong.
        return true;
    }
    TParams chave = ChaveNota(static_cast<double>(notaOrigem), payload_.SerieOrigem, payload_.TransacaoOrigem);
    chave.CreateParam(ftInteger, QStringLiteral("CLIENTE")).SetAsInteger(fornecedor);
    auto origem = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("select EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, FATOPERACAO") + kOndeChave +
            QStringLiteral(" and CONTADOR = 0 and CLIENTE = :CLIENTE"),
        &chave);
    if (!origem->Next()) {
        return true;
    }
    payload_.EmpresaOrigem = origem->Value(0).toInt();
    payload_.RevendaOrigem = origem->Value(1).toInt();
    payload_.NFOrigem = origem->Value(2).toInt();
    payload_.OperacaoOrigem = origem->Value(3).toInt();
    if (!dmConexao->RetornaDataset(
            itensOrigem_,
            QStringLiteral("SELECT * FROM FAT_MOVIMENTO_ITEM WHERE EMPRESA = %1 AND REVENDA = %2 AND "
                           "NUMERO_NOTA_FISCAL = %3 AND SERIE_NOTA_FISCAL = %4 AND TIPO_TRANSACAO = %5 AND "
                           "CONTADOR = 0 ORDER BY ITEM_ESTOQUE")
                .arg(Aplicacao->Empresa)
                .arg(Aplicacao->Revenda)
                .arg(notaOrigem)
                .arg(QuotedStr(payload_.SerieOrigem), QuotedStr(payload_.TransacaoOrigem)))) {
        throw Exception(dmConexao->GetMensagemErro());
    }
    return true;
}

// The document comes from outside: a number, series, quantity or value the invoice cannot hold is
// refused by name before anything is written. False when one was queued.
bool TImportacaoNfePayload::DocumentoValido() {
    auto texto = [](double valor) { return QString::number(valor, 'g', 15); };
    auto numero = [](double valor, double minimo, double maximo) {
        return std::isfinite(valor) && valor == std::trunc(valor) && valor >= minimo && valor <= maximo;
    };
    const TIde& ide = *nota_.Identificacao;
    if (!numero(ide.nNF, 1, 999999999)) {
        modulo_.AvisaFrontend(Texto("Número da nota fiscal inválido: [%1].").arg(texto(ide.nNF)), itExit);
    }
    if (!ide.serieIlegivel.isEmpty() || !numero(ide.serie, 0, 999)) {
        // A series text that holds no number was read as 0, which would be stored as the series.
        const QString serie = ide.serieIlegivel.isEmpty() ? QString::number(ide.serie) : ide.serieIlegivel;
        modulo_.AvisaFrontend(Texto("Série da nota fiscal inválida: [%1].").arg(serie), itExit);
    }
    const TTotalICMS& total = *nota_.TotalICMS;
    const std::pair<const char*, double> totais[] = {
        {"vBC", total.vBC},     {"vICMS", total.vICMS},   {"vBCST", total.vBCST},   {"vST", total.vST},
        {"vProd", total.vProd}, {"vFrete", total.vFrete}, {"vSeg", total.vSeg},     {"vDesc", total.vDesc},
        {"vII", total.vII},     {"vIPI", total.vIPI},     {"vOutro", total.vOutro}, {"vNF", total.vNF}};
    for (const auto& [campo, valor] : totais) {
        if (!std::isfinite(valor) || valor < 0) {
            modulo_.AvisaFrontend(
                Texto("Valor [%1] da nota fiscal inválido: [%2].").arg(QLatin1String(campo), texto(valor)),
                itExit);
        }
    }
    int posicao = 0;
    for (const auto& produto : nota_.Produtos) {
        ++posicao;
        const QString item =
            Texto("do item [%1] (posição %2 da nota)").arg(produto->cProd.Value()).arg(posicao);
        if (!std::isfinite(produto->qCom) || produto->qCom <= 0) {
            modulo_.AvisaFrontend(Texto("Quantidade %1 inválida: [%2].").arg(item, texto(produto->qCom)),
                                  itExit);
        }
        const std::pair<const char*, double> valores[] = {
            {"vUnCom", produto->vUnCom}, {"vProd", produto->vProd}, {"vFrete", produto->vFrete},
            {"vSeg", produto->vSeg},     {"vDesc", produto->vDesc}, {"vOutro", produto->vOutro}};
        for (const auto& [campo, valor] : valores) {
            if (!std::isfinite(valor) || valor < 0) {
                modulo_.AvisaFrontend(
                    Texto("Valor [%1] %2 inválido: [%3].").arg(QLatin1String(campo), item, texto(valor)),
                    itExit);
            }
        }
    }
    return !modulo_.MsgFront->ErroProcesso;
}

// The caller answered "N" to the duplicate: the import is abandoned, and the caller is told so.
bool TImportacaoNfePayload::Abandona(double numero) {
    modulo_.AvisaFrontend(Texto("A nota [%1] série [%2] transação [%3] já existe no sistema: importação "
                                "abandonada.")
                              .arg(QString::number(numero, 'f', 0), serie_, payload_.TipoTransacao),
                          itExit);
    return false;
}

// A note of the same number, series and transaction: a new counter, or the update of the stored one,
// as the caller answered. False stops the call (a question or a warning waits in the queue).
bool TImportacaoNfePayload::TrataNumeroRepetido() {
    const double numero = nota_.Identificacao->nNF;
    TParams chave = ChaveNota(numero, serie_, payload_.TipoTransacao);
    auto existente = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("select CLIENTE, STATUS") + kOndeChave + QStringLiteral(" and CONTADOR = 0"), &chave);
    if (!existente->Next()) {
        return true;
    }
    const bool rim = payload_.UsaNissanRIM && existente->Value(0).toString() == Trim(payload_.CodFornecedor);
    const QString status = existente->Value(1).toString();
    if (payload_.RespostaNotaComNovoContador.isNull()) {
        QString pergunta = kJaExiste + kNovoContador;
        if (rim) {
            pergunta += Texto(
                "\r\rSe confirmar essa operação, deverá ser avaliada a necessidade de exclusão da outra nota "
                "já existente, pois notas pendentes de efetivação são enviadas para o RIM-Nissan.");
        }
        modulo_.PerguntaFrontend(pergunta, QStringLiteral("RespostaNotaComNovoContador"), itExit);
        return false;
    }
    if (Sim(payload_.RespostaNotaComNovoContador)) {
        auto maior = dmConexao->SQLConnection->OpenCursor(QStringLiteral("select max(CONTADOR)") + kOndeChave,
                                                          &chave);
        modulo_.iPbContador = (maior->Next() ? maior->Value(0).toInt() : 0) + 1;
        payload_.IncluirNota = true;
        return true;
    }
    if (!payload_.OpcaoAtualizaNota) {
        return Abandona(numero);
    }
    if (status == QLatin1String("F")) {
        modulo_.AvisaFrontend(QStringLiteral("A nota [%1] série [%2] transação [%3] contador [%4] já está "
                                             "consolidada no sistema.")
                                  .arg(QString::number(numero, 'f', 0), serie_, payload_.TipoTransacao)
                                  .arg(modulo_.iPbContador),
                              itExit);
        return false;
    }
    if (payload_.RespostaAtualizaNFcomXML.isNull()) {
        modulo_.PerguntaFrontend(kJaExiste + Texto("\rAtualizar a nota fiscal já existente com os dados do XML ?"),
                                 QStringLiteral("RespostaAtualizaNFcomXML"), itExit);
        return false;
    }
    if (!Sim(payload_.RespostaAtualizaNFcomXML)) {
        return Abandona(numero);
    }
    payload_.IncluirNota = false;
    return true;
}

// The dialog's controls and state as the payload gives them.
void TImportacaoNfePayload::PreencheDialogo(TDialogoPayload& d) {
    const TImportarNfePayload& p = payload_;
    d.edtCodFornecedor->SetText(Trim(p.CodFornecedor));
    d.edtTransacao->setText(p.TipoTransacao);
    d.cbxTipoTransacao->SetKeyValue(p.TipoTransacao);
    d.cbxTipoTransacaoClick();
    d.edtDepartamento->SetText(Trim(p.Departamento));
    d.cbxViaTransporte->SetKeyValue(QString::number(p.ViaTransporte));
    d.edtUFFornecedor->setText(p.UFFornecedor);
    d.edtCNPJouCPF->setText(p.CNPJouCPF);
    d.ckbRemoverZeros->setChecked(p.RemoverZeros);
    d.ckbRemoverBarras->setChecked(p.RemoverBarras);
    d.ckbRemovertraco->setChecked(p.Removertraco);
    d.ckbRemoverEspacos->setChecked(p.RemoverEspacos);
    d.ckbRemoveponto->setChecked(p.Removeponto);
    d.rgpRetirar->SetItemIndex(p.RemoverTipo);
    d.EdtRetirar->setText(p.RemoverTexto);
    d.radTipo->SetItemIndex(p.AcrescentarTipo);
    d.edtSufixo->setText(p.AcrescentarTexto);
    d.ckbCodigocomCor->setChecked(p.CodigocomCor);
    d.rdgTagItemXML->SetItemIndex(p.TagItemXML);
    d.rdgImportaMVA->SetItemIndex(p.ImportaMVA);
    d.rdgImportacst->SetItemIndex(p.Importacst);
    d.rdgBuscaNCM->SetItemIndex(p.BuscaNCM);
    d.rgBaixaPedido->SetItemIndex(p.BaixaPedido);
    d.chkAPedidos->setChecked(p.APedidos);
    d.chkRegimeEspecialST->setChecked(p.RegimeEspecialST);
    d.chkICMSDesoneradoDescNota->setChecked(p.ICMSDesoneradoDescNota);

    d.bPbTrasquel = p.Trasquel;
    d.bPvIncluirNota = p.IncluirNota;
    d.bPvOpcaoAtualizaNota = p.OpcaoAtualizaNota;
    d.bPvOpcaoAtualizaItem = p.OpcaoAtualizaItem;
    d.bPvSubtItensComConfirmacaoAutomatica = p.SubtItensComConfirmacaoAutomatica;
    d.bPvOpcaoNaoImportaXMLSemPed = p.OpcaoNaoImportaXMLSemPed;
    d.UsaNissanRIM = p.UsaNissanRIM;
    d.iPbContador = modulo_.iPbContador;
    d.sPbSerie = serie_;
    d.sPbOrigemExecucao =
        Trim(p.NomeOrigemExecucao).isEmpty() ? QStringLiteral("frmImportaNFe") : Trim(p.NomeOrigemExecucao);
    d.bPbGerarPreNota = p.GerarPreNota;
    d.iPbEmpresaOrigem = p.EmpresaOrigem;
    d.iPbRevendaOrigem = p.RevendaOrigem;
    d.iPbOperacaoOrigem = p.OperacaoOrigem;
    d.iPvFatOperacaoOriginal = p.OperacaoOrigem;
    d.rPbNFOrigem = p.NFOrigem;
    d.cdsPvItens = std::move(itensOrigem_);
    d.Tipo_Contato = modulo_.Tipo_Contato;
    d.Sub_Tipo_Contato = modulo_.Sub_Tipo_Contato;
    d.Forma_Contato = modulo_.Forma_Contato;
    d.Origem_Trafego = modulo_.Origem_Trafego;
    d.iPvContaNotaDevol = 0;
    d.sPvNumeroNota = QString::number(nota_.Identificacao->nNF, 'f', 0);

    d.IncluiItemNovo = [this](const TProduto& produto, const QString& codigo) {
        return ItemNaoCadastrado(produto, codigo);
    };
    // The payload carries no chosen order: none is chosen.
    d.SelecionaPedidoNissan = [](TClientDataSet&) { return false; };
    d.MostraMapeamento = [this](TClientDataSet& lista) { MapeamentoDoChamador(lista); };
}

// Header, items and the steps after them, inside the call's transaction.
void TImportacaoNfePayload::ImportaNaTransacao(TDialogoPayload& d) {
    modulo_.bPbNotaImportada = true;
    d.bPbNotaImportada = true;
    d.sPbTemBaseICMSReduzido = QStringLiteral("N");
    d.sPvPedidosNaoEncontrado.clear();
    d.strPvArquivoPedidosNaoEncontrado.clear();
    modulo_.imprime_nota = false;
    d.ImportaNoBanco(nota_);
    modulo_.bPbNotaImportada = d.bPbNotaImportada;
    if (!d.bPbNotaImportada) {
        Para(itExit);
        return;
    }
    TClientDataSet& capa = *modulo_.cdsNFEntradaCon;
    modulo_.iPbContador = capa.FieldByName(QStringLiteral("CONTADOR")).AsInteger();
    payload_.Serie = capa.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")).AsString();
    if (payload_.ImprimeNFImportados) {
        // A note numbered by a contact has no access key of its own and no options row.
        TParams chave = ChaveNota(capa.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsFloat(),
                                  payload_.Serie, payload_.TipoTransacao);
        chave.CreateParam(ftInteger, QStringLiteral("CONTADOR")).SetAsInteger(modulo_.iPbContador);
        const QString onde = QStringLiteral(
            " where EMPRESA = :EMPRESA and REVENDA = :REVENDA and NUMERO_NOTA_FISCAL = :NUMERO and "
            "SERIE_NOTA_FISCAL = :SERIE and TIPO_TRANSACAO = :TRANSACAO and CONTADOR = :CONTADOR");
        dmConexao->SQLConnection->Execute(
            QStringLiteral("update FAT_MOVIMENTO_CAPA set NFE_CHAVE_ACESSO = NULL") + onde, &chave);
        dmConexao->SQLConnection->Execute(QStringLiteral("delete from FAT_PARAMETROS_IMPORTACAO_XML") + onde,
                                          &chave);
    }
    // The notice is a row of the database: it stands or falls with the note.
    if (!d.strPvArquivoPedidosNaoEncontrado.isEmpty() && payload_.APedidos) {
        d.GravaAvisoPedidos();
    }
    payload_.TotBaseIpi = d.rLcTotBaseIpi;
    payload_.ValICMSDiferido = d.fPvValICMSDiferido;
    payload_.ItemComTrocaTributacao = d.bPbItemComTrocaTributacao;
    payload_.CliForSimplesNacional = d.sPbCliForSimplesNacional;
    payload_.TemBaseICMSReduzido = d.sPbTemBaseICMSReduzido;
    payload_.PedidoVolvo = d.sPvPedidoVolvo;
    payload_.RegimeEspecialST = d.chkRegimeEspecialST->isChecked();
    payload_.EmpresaTra = d.ipbempresatra;
    payload_.RevendaTra = d.ipbrevendatra;
    payload_.OperacaoTra = d.iPbOperacaotra;
    payload_.NFOrigemTra = static_cast<int>(d.iPbNFOrigemtran);
    payload_.NumeroPreNF = d.iPvNumeroPreNF;
    payload_.SeriePreNF = d.sPvSeriePreNF;
    payload_.ContadorPreNF = d.iPvContadorPreNF;
}

// After the commit: the order file, the pre-note notice and the key of the stored note.
void TImportacaoNfePayload::Conclui(TDialogoPayload& d) {
    if (!d.strPvArquivoPedidosNaoEncontrado.isEmpty() && payload_.APedidos) {
        d.GravaArquivoPedidos();
    }
    if (d.PreNotaEscolhida()) {
        modulo_.imprime_nota = true;
        modulo_.MsgFront->DialogoAviso(
            Texto("Número: ") + QString::number(payload_.NumeroPreNF) + QStringLiteral("\r\n") +
                Texto("Série: ") + payload_.SeriePreNF + QStringLiteral("\r\n") + QStringLiteral("Contador: ") +
                QString::number(payload_.ContadorPreNF) + QStringLiteral("\r\n") +
                Texto("Pré-nota gerada com sucesso!") + QStringLiteral("\r\n") +
                QStringLiteral("A mesma pode ser conferida em:") + QStringLiteral("\r\n") +
                Texto("Faturamento > Notas Fiscais > Manutenção"),
            Aplicacao->Usuario, itSemInterrupcao, 0);
    }
    TClientDataSet& capa = *modulo_.cdsNFEntradaCon;
    auto importada = std::make_unique<TNotaImportada>();
    TRefNotaImportada& ref = *importada->RefNotaImportada;
    ref.Empresa = Aplicacao->Empresa;
    ref.Revenda = Aplicacao->Revenda;
    ref.Numero = capa.FieldByName(QStringLiteral("NUMERO_NOTA_FISCAL")).AsInteger();
    ref.Serie = capa.FieldByName(QStringLiteral("SERIE_NOTA_FISCAL")).AsString();
    ref.Transacao = payload_.TipoTransacao;
    ref.Contador = capa.FieldByName(QStringLiteral("CONTADOR")).AsInteger();
    modulo_.MsgFront->InformacoesComplementares = importada.get();
    modulo_.InformacoesImportacao = std::move(importada);
}

// Every box the engine would show: questions take the payload's answers (or wait for them in the
// queue), errors stop the import, other texts are informative.
TModalResult TImportacaoNfePayload::Caixa(const TMessageDialogSpec& caixa) {
    const bool pergunta = caixa.Buttons.Contains(mbYes) && caixa.Buttons.Contains(mbNo);
    if (!pergunta) {
        modulo_.AvisaFrontend(caixa.Text, caixa.Type == mtError ? itExit : itSemInterrupcao);
        return mrOk;
    }
    if (caixa.Text.startsWith(kJaExiste) && caixa.Text.contains(kNovoContador)) {
        if (payload_.RespostaNotaComNovoContador.isNull()) {
            modulo_.PerguntaFrontend(caixa.Text, QStringLiteral("RespostaNotaComNovoContador"), itExit);
            return mrNo;
        }
        return Sim(payload_.RespostaNotaComNovoContador) ? mrYes : mrNo;
    }
    if (caixa.Text.contains(QStringLiteral("<vOutro>"))) {
        return payload_.ImportarvOutro ? mrYes : mrNo;
    }
    // A question the payload has no answer for takes the answer that changes nothing.
    modulo_.AvisaFrontend(caixa.Text, itSemInterrupcao);
    return ModalResultOf(HeadlessButton(caixa));
}

// Without the caller's confirmed list the proposed mapping is handed back and the call stops; with
// it, each record sets the row of its XML code before the engine writes the supplier's links.
void TImportacaoNfePayload::MapeamentoDoChamador(TClientDataSet& lista) {
    auto campo = [&lista](const char* nome) -> TField& { return lista.FieldByName(QString::fromLatin1(nome)); };
    if (payload_.ListaMntItemXML.empty()) {
        auto mapeamento = std::make_unique<TMntItemXML>();
        for (lista.First(); !lista.Eof(); lista.Next()) {
            auto registro = std::make_unique<TRegMntItemXML>();
            registro->ItemEstoqueXml = campo("ITEM_ESTOQUE_XML").AsString();
            registro->DesItemEstoqueXml = campo("DES_ITEM_ESTOQUE_XML").AsString();
            registro->ItemEstoque = campo("ITEM_ESTOQUE").AsString();
            registro->DesItemEstoque = campo("DES_ITEM_ESTOQUE").AsString();
            registro->CestXml = campo("CEST_XML").AsInteger();
            registro->CestCad = campo("CEST_CAD").AsInteger();
            registro->NcmXml = campo("NCM_XML").AsInteger();
            registro->NcmCad = campo("NCM_CAD").AsInteger();
            registro->ExtipiXml = campo("EXTIPI_XML").AsInteger();
            registro->ExtipiCad = campo("EXTIPI_CAD").AsInteger();
            mapeamento->AddRegMntItemXML(std::move(registro));
        }
        modulo_.MsgFront->InformacoesComplementares = mapeamento.get();
        modulo_.InformacoesImportacao = std::move(mapeamento);
        Para(itExit);
        Abort();
    }
    for (const auto& registro : payload_.ListaMntItemXML) {
        if (!lista.Locate(QStringLiteral("ITEM_ESTOQUE_XML"), registro->ItemEstoqueXml)) {
            // A record of no XML item of this note has nothing to map.
            modulo_.AvisaFrontend(Texto("O item [%1] não pertence ao XML importado e foi ignorado.")
                                      .arg(registro->ItemEstoqueXml),
                                  itSemInterrupcao);
            continue;
        }
        lista.Edit();
        campo("DES_ITEM_ESTOQUE_XML").SetAsString(registro->DesItemEstoqueXml);
        campo("ITEM_ESTOQUE").SetAsString(registro->ItemEstoque);
        campo("DES_ITEM_ESTOQUE").SetAsString(registro->DesItemEstoque);
        campo("CEST_XML").SetAsInteger(registro->CestXml);
        campo("CEST_CAD").SetAsInteger(registro->CestCad);
        campo("NCM_XML").SetAsInteger(registro->NcmXml);
        campo("NCM_CAD").SetAsInteger(registro->NcmCad);
        campo("EXTIPI_XML").SetAsInteger(registro->ExtipiXml);
        campo("EXTIPI_CAD").SetAsInteger(registro->ExtipiCad);
        lista.Post();
    }
    lista.First();
}

// An XML item no stock item matches: the record to register it is handed back and the import stops.
int TImportacaoNfePayload::ItemNaoCadastrado(const TProduto& produto, const QString& codigo) {
    auto novo = std::make_unique<TMntItemEstoque>();
    TNovoItemEstoque& item = *novo->MntItemEstoque;
    item.ItemEstoqueXml = codigo;
    item.DesItemEstoque = produto.xProd;
    item.PosicaoFiscal = produto.NCM;
    item.CodigoExtarifario = produto.EXTIPI;
    item.AliquotaIPI = produto.Imposto->IPI->pIPI;
    item.CodEAN_GTIN = produto.cEAN;
    item.CodEAN_Trib_GTIN = produto.cEANTrib;
    TClientDataSet& unidades = *dmPeca->cdsUnidadeMedida;
    if (unidades.Active() && unidades.Locate(QStringLiteral("UNIDADE_MEDIDA"), produto.uCom.toUpper())) {
        item.UnidadeMedida = produto.uCom.toUpper();
    }
    auto base = [&produto](double vBC, double& destino) {
        if (std::fabs(vBC - produto.vProd) < 0.005) {
            destino = 100;
        } else if (vBC == 0) {
            destino = 0;
        }
    };
    base(produto.Imposto->Pis->vBC, item.BasePIS);
    base(produto.Imposto->Cofins->vBC, item.BaseCOFINS);
    modulo_.MsgFront->InformacoesComplementares = novo.get();
    modulo_.InformacoesImportacao = std::move(novo);
    Para(itExit);
    return 0;
}
