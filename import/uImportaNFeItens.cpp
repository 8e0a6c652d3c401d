// The dialog's item side: each XML item goes through the item engine with the dialog's options and
// the incoming-invoice pair's datasets, and the engine's outcome comes back into the dialog.

#include <QCheckBox>
#include <QEventLoop>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "controls/edits/DBEdit.h"
#include "controls/edits/EditNumero.h"
#include "core/context/uAplicacao.h"
#include "fiscal/nfe/uNotaFiscalEletronicaObj.h"
#include "import/uImportaItemApoio.h"
#include "import/uImportaItemDevolucao.h"
#include "import/uImportaItemMapeamento.h"
#include "import/uImportaItemXML.h"
#include "import/ufrmImportaNFe.h"
#include "itemdialogs/IncluiItemModal.h"
#include "itemdialogs/MntItemXML.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/parts/module/udmPeca.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/text/Exceptions.h"
#include "platform/ui/DialogService.h"

namespace {

// Feeds the items of an incoming invoice's XML, one at a time, to the item engine and carries the
// engine's outcome back into the dialog. OpcoesDoItem copies the dialog's state and controls into
// one options object kept between items, the engine works on that object, and
// GuardaResultadoDoItem copies back what may have changed, so that the next item starts from it.
// Item 0 has to come first, because it clears the devolution list and the PIS/COFINS mark of the
// invoice before. The free functions open windows for a person and answer at once, without one, in
// any mode other than on-screen.
bool Iguais(double a, double b) {
    // The tolerance follows the smaller magnitude, with a floor of 1E-12 for values near zero.
    // 1000 and 1000.0000000005 differ by 5E-10, within 1E-9, and are equal; 100 and 100.01 are
    // not.
    const double menor = std::min(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= std::max(menor * 1E-12, 1E-12);
}

// The new stock item window, started with what the XML says of the item; the new item's number, or 0.
int IncluiItemNaTela(QWidget* dono, const TProduto& produto, const QString& codigo, bool semGTIN) {
    // Only a person at the screen can register an item.
    if (Dialogs().Mode() != TDialogMode::OnScreen) {
        return 0;
    }
    TfrmIncluiItemModal janela(dono);
    TDataSet& item = janela.Item();
    item.Insert();
    auto campo = [&item](const char* nome) -> TField& { return item.FieldByName(QString::fromLatin1(nome)); };
    campo("ITEM_ESTOQUE_PUB").SetAsString(codigo);
    campo("DES_ITEM_ESTOQUE").SetAsString(produto.xProd.Value());
    campo("POSICAO_FISCAL").SetAsString(produto.NCM.Value());
    if (!produto.EXTIPI.trimmed().isEmpty()) {
        campo("CODIGO_EXTARIFARIO").SetAsString(produto.EXTIPI.trimmed());
    }
    campo("ALIQUOTA_IPI").SetAsFloat(produto.Imposto->IPI->pIPI);
    // Under the branch's option not to take GTINs from the XML, both code fields stay as the
    // insert left them.
    if (!semGTIN) {
        if (!produto.cEAN.isEmpty()) {
            campo("COD_EAN_GTIN").SetAsString(produto.cEAN);
        }
        if (!produto.cEANTrib.isEmpty()) {
            campo("COD_EAN_TRIB_GTIN").SetAsString(produto.cEANTrib);
        }
    }
    // The unit is the supplier's text, so it is prefilled only when the open unit list has it;
    // otherwise the person chooses one.
    if (dmPeca->cdsUnidadeMedida->Active() &&
        dmPeca->cdsUnidadeMedida->Locate(QStringLiteral("UNIDADE_MEDIDA"), produto.uCom)) {
        campo("UNIDADE_MEDIDA").SetAsString(produto.uCom.toUpper());
    }
    // Only the two certain cases are prefilled. For an item of 200, a tax base of 200 gives 100
    // percent and a base of 0 gives 0, while 150 writes nothing and leaves the reduced base to the
    // person. When item value and base are both zero, the first test wins and gives 100.
    auto base = [&](const char* nome, double vBC) {
        if (Iguais(vBC, produto.vProd)) {
            campo(nome).SetAsFloat(100);
        } else if (vBC == 0) {
            campo(nome).SetAsFloat(0);
        }
    };
    base("BASE_PIS", produto.Imposto->Pis->vBC);
    base("BASE_COFINS", produto.Imposto->Cofins->vBC);
    janela.DBEdtChaves->setReadOnly(true);
    janela.DBEdtChaves->setFocusPolicy(Qt::NoFocus);
    if (janela.Executa() != mrOk) {
        // A cancelled window can leave the record half entered; it is dropped here while the
        // window still exists.
        if (item.State() == dsInsert || item.State() == dsEdit) {
            item.Cancel();
        }
        return 0;
    }
    return janela.ItemEstoqueSelecionado;
}

// The dialog's Nissan order panel over the candidates: true when a person chose one (left current).
bool EscolhePedidoNaTela(TfrmImportaNFe& dialogo, TClientDataSet& candidatos) {
    if (Dialogs().Mode() != TDialogMode::OnScreen) {
        return false;
    }
    dialogo.dtsSelecionaItemNissan->SetDataSet(&candidatos);
    // Shown before the connections below, because the panel builds its buttons on its first show
    // event. The dialog itself must be visible, as Qt sends a child no show event under a hidden
    // parent.
    dialogo.pnlSelecionarPedidoNissan->show();
    dialogo.pnlSelecionarPedidoNissan->raise();
    // This nested loop holds the call until one of two hidden buttons is clicked. The buttons a
    // person sees run their own checks first and then click the hidden ones.
    QEventLoop laco;
    bool escolheu = false;
    const auto ok = QObject::connect(dialogo.btnSelecionaPedNissan, &QPushButton::clicked, &laco, [&] {
        escolheu = true;
        laco.quit();
    });
    const auto cancela =
        QObject::connect(dialogo.btnCancelaPedNissan, &QPushButton::clicked, &laco, [&] { laco.quit(); });
    laco.exec();
    QObject::disconnect(ok);
    QObject::disconnect(cancela);
    dialogo.pnlSelecionarPedidoNissan->hide();
    // The candidates belong to the caller, so the source lets go of them before this returns;
    // btnSelecionouPedNissanClick does nothing while it has no dataset.
    dialogo.dtsSelecionaItemNissan->SetDataSet(nullptr);
    return escolheu;
}

// The item-mapping window over the mapping step's list.
void MostraMapeamentoNaTela(QWidget* dono, TClientDataSet& lista) {
    if (Dialogs().Mode() != TDialogMode::OnScreen) {
        return;
    }
    TfrmMntItemXML janela(dono);
    janela.dtsCadastro->SetDataSet(&lista);
    janela.Executa();
}

}  // namespace

// Refreshes the kept options object and returns a reference to it. The fields assigned here take
// the dialog's value on each call, so an engine result that does not pass through
// GuardaResultadoDoItem is overwritten by the next one.
TOpcoesItemXML& TfrmImportaNFe::OpcoesDoItem() {
    if (!opcoesItem_) {
        opcoesItem_ = std::make_shared<TOpcoesItemXML>();
    }
    TOpcoesItemXML& o = *opcoesItem_;
    // From an invoice's second item on (its transaction's row still holds) a dialog nobody sees has
    // the controls the first item read: only a person changes them.
    const bool mesmosControles = o.TransacaoLida.Valida && !isVisible();
    o.bPbTrasquel = bPbTrasquel;
    o.sPbMsgErroTrasquel = sPbMsgErroTrasquel;
    o.sPbMsgAdvertTrasquel = sPbMsgAdvertTrasquel;

    o.bPbGerarPreNota = bPbGerarPreNota;
    o.iPvNumeroPreNF = iPvNumeroPreNF;
    o.sPvSeriePreNF = sPvSeriePreNF;
    o.iPvContadorPreNF = iPvContadorPreNF;
    o.sPbSerie = sPbSerie;
    o.iPbContador = iPbContador;
    if (!mesmosControles) {
        LeControles(o);
    }
    // The transaction's type and subtype are asked again when the mark is off or the code differs
    // from the one they were read for, which catches a person changing the transaction between
    // items. A missing row and a null TIPO both become an empty text.
    if (!o.TransacaoLida.Valida || o.TransacaoLida.Transacao != o.TipoTransacao) {
        const TListaLinhas tipo = LinhasDoLote(
            QStringLiteral("select TIPO from FAT_TIPO_TRANSACAO where TIPO_TRANSACAO = :T"), {{"T", o.TipoTransacao}});
        o.TipoTransacaoTipo = tipo.empty() || tipo.front()[0].isNull() ? QString() : tipo.front()[0].toString();
        o.SubtipoTransacao = SubtipoTransacao(o.TipoTransacao);
        o.TransacaoLida.Transacao = o.TipoTransacao;
    }
    // The mark serves one call. ImportaItemXML sets it again for the next item of the same
    // invoice; the other callers here leave it off, and so read the controls and the row afresh.
    o.TransacaoLida.Valida = false;
    TClientDataSet& capa = *dmNotasEntrada->cdsNFEntradaCon;
    const TField* fonte = capa.Active() ? capa.FindField(QStringLiteral("FONTE")) : nullptr;
    o.Fonte = fonte ? fonte->AsInteger() : 0;

    o.sPbCliForSimplesNacional =
        sPbCliForSimplesNacional.isEmpty() ? QStringLiteral("N") : sPbCliForSimplesNacional;

    // These are plain pointers to datasets the dialog owns. They are taken again on each call
    // because closing and reopening the dialog releases or replaces some of them.
    o.cdsitemseleciona = cdsitemseleciona.get();
    o.bPvOpcaoAtualizaItem = bPvOpcaoAtualizaItem;
    o.bPvOpcaoAtualizaFCI = bPvOpcaoAtualizaFCI;
    o.bPvFCIUsaFEPS = bPvFCIUsaFEPS;
    o.bPvOpcaoAtualizaCEST = bPvOpcaoAtualizaCEST;
    o.bPvOpcaoNaoAtualizarGTINviaXML = bPvOpcaoNaoAtualizarGTINviaXML;

    o.bPvImportarvOutro = bPvImportarvOutro;

    o.bPvIncluirNota = bPvIncluirNota;
    o.bPvOpcaoAtualizaNota = bPvOpcaoAtualizaNota;
    o.bPvOpcaoNaoImportaXMLSemPed = bPvOpcaoNaoImportaXMLSemPed;
    o.UsaNissanRIM = UsaNissanRIM;
    o.sPvPedidoVolvo = sPvPedidoVolvo;
    o.cdsPvAtualizaItemNotaConformeXML = cdsPvAtualizaItemNotaConformeXML.get();
    o.cdsPvItens = cdsPvItens.get();
    o.cdsCapa = &capa;
    o.cdsItemDevolucao = cdsItemDevolucao.get();
    o.iPvContaNotaDevol = iPvContaNotaDevol;

    o.sPvCalcularICMSSTBruto =
        sPvCalcularICMSSTBruto.isEmpty() ? QStringLiteral("N") : sPvCalcularICMSSTBruto;
    o.bPbItemComTrocaTributacao = bPbItemComTrocaTributacao;
    o.sPvMotivoDesonerado = sPvMotivoDesonerado;
    o.rLcTotBaseIpi = rLcTotBaseIpi;
    o.fLcValBaseFCPST = fLcValBaseFCPST;
    o.fLcValFCPST = fLcValFCPST;
    o.fPvValICMSDiferido = fPvValICMSDiferido;
    o.bNaoImportaXMLSemPedido = bNaoImportaXMLSemPedido;
    o.sPvPedidosNaoEncontrado = sPvPedidosNaoEncontrado;
    o.strPvArquivoPedidosNaoEncontrado = strPvArquivoPedidosNaoEncontrado;
    // Without windows of its own, the dialog opens the suite's: the new stock item and its Nissan
    // order panel. A batch never reaches them.
    o.IncluiItemNovo = IncluiItemNovo ? IncluiItemNovo : [this](const TProduto& item, const QString& codigo) {
        return IncluiItemNaTela(this, item, codigo, bPvOpcaoNaoAtualizarGTINviaXML);
    };
    // Both fallbacks capture this dialog, so the options must not be used after it ends.
    o.SelecionaPedidoNissan =
        SelecionaPedidoNissan ? SelecionaPedidoNissan : [this](TClientDataSet& candidatos) {
            return EscolhePedidoNaTela(*this, candidatos);
        };
    return o;
}

// A control that should influence the items has to be read here, or the engine goes on with the
// value from an earlier call.
void TfrmImportaNFe::LeControles(TOpcoesItemXML& o) const {
    o.TipoTransacao = TransacaoEscolhida();
    o.CodFornecedor = edtCodFornecedor->Text();
    o.UFFornecedor = edtUFFornecedor->text();
    o.CNPJouCPF = edtCNPJouCPF->text();

    o.rdgTagItemXML = rdgTagItemXML->ItemIndex();
    o.ckbRemoverZeros = ckbRemoverZeros->isChecked();
    o.ckbRemoverBarras = ckbRemoverBarras->isChecked();
    o.ckbRemovertraco = ckbRemovertraco->isChecked();
    o.ckbRemoverEspacos = ckbRemoverEspacos->isChecked();
    o.ckbRemoveponto = ckbRemoveponto->isChecked();
    o.rgpRetirar = rgpRetirar->ItemIndex();
    o.EdtRetirar = EdtRetirar->text();
    o.radTipo = radTipo->ItemIndex();
    o.edtSufixo = edtSufixo->text();
    o.ckbCodigocomCor = ckbCodigocomCor->isChecked();

    o.rdgImportaMVA = rdgImportaMVA->ItemIndex();
    o.rdgImportacst = rdgImportacst->ItemIndex();
    o.rdgBuscaNCM = rdgBuscaNCM->ItemIndex();
    o.chkRegimeEspecialST = chkRegimeEspecialST->isChecked();
    o.chkAPedidos = chkAPedidos->isChecked();
    o.rgBaixaPedido = rgBaixaPedido->ItemIndex();
}

// If item 0 leaves rLcTotBaseIpi at 100, the dialog stores 100 here and OpcoesDoItem hands 100 to
// item 1. A field the engine changes but this list lacks would fall back to its value before the
// item.
void TfrmImportaNFe::GuardaResultadoDoItem(const TOpcoesItemXML& o) {
    sPbMsgErroTrasquel = o.sPbMsgErroTrasquel;
    sPbMsgAdvertTrasquel = o.sPbMsgAdvertTrasquel;
    iPvContaNotaDevol = o.iPvContaNotaDevol;
    sPvCalcularICMSSTBruto = o.sPvCalcularICMSSTBruto;
    bPbItemComTrocaTributacao = o.bPbItemComTrocaTributacao;
    sPvMotivoDesonerado = o.sPvMotivoDesonerado;
    rLcTotBaseIpi = o.rLcTotBaseIpi;
    fLcValBaseFCPST = o.fLcValBaseFCPST;
    fLcValFCPST = o.fLcValFCPST;
    fPvValICMSDiferido = o.fPvValICMSDiferido;
    bNaoImportaXMLSemPedido = o.bNaoImportaXMLSemPedido;
    sPvPedidosNaoEncontrado = o.sPvPedidosNaoEncontrado;
    strPvArquivoPedidosNaoEncontrado = o.strPvArquivoPedidosNaoEncontrado;
}

bool TfrmImportaNFe::ImportaItemXML(TNotaFiscalEletronica& Nota, int Indice) {
    // The items of one invoice follow each other inside its transaction: from the second on, the
    // transaction's row read for the first still holds.
    if (opcoesItem_) {
        // Comparing the document's address as well keeps a later item of another invoice from
        // using the row read for this one.
        opcoesItem_->TransacaoLida.Valida = Indice > 0 && opcoesItem_->Consultas.Nota == &Nota;
    }
    TOpcoesItemXML& opcoes = OpcoesDoItem();
    if (Indice == 0) {
        // Each invoice starts without links and without the PIS/COFINS of an earlier one.
        IniciaListaDevolucao(opcoes);
        opcoes.bPvPisCofinsPorReferencia = false;
    }
    bool importado = false;
    try {
        TImportaItemXML motor(opcoes, *dmNotasEntrada->cdsNFEntradaItem);
        importado = motor.ImportaItemXML(Nota, Indice);
    } catch (...) {
        // Copied back on failure too, so that messages and totals set before the exception reach
        // whoever handles it.
        GuardaResultadoDoItem(opcoes);
        throw;
    }
    GuardaResultadoDoItem(opcoes);
    return importado;
}

// Returns true whenever the mapping step returns, so a failure can reach the caller only as an
// exception. The leading :: is needed because the member's name hides the free function.
bool TfrmImportaNFe::AtualizaItensConformeXML(TNotaFiscalEletronica& Nota) {
    TOpcoesMapeamento mapeamento;
    mapeamento.bPvSubtItensComConfirmacaoAutomatica = bPvSubtItensComConfirmacaoAutomatica;
    mapeamento.MostraMapeamento = MostraMapeamento ? MostraMapeamento : [this](TClientDataSet& lista) {
        MostraMapeamentoNaTela(this, lista);
    };
    ::AtualizaItensConformeXML(OpcoesDoItem(), mapeamento, Nota);
    return true;
}

bool TfrmImportaNFe::GravaDadosPreNota(TNotaFiscalEletronica& Nota) {
    // With no transport chosen the key is null and becomes 0.
    return ::GravaDadosPreNota(OpcoesDoItem(), Nota, cbxViaTransporte->KeyValue().toInt());
}

void TfrmImportaNFe::GravaItemDevolucao() {
    TOpcoesItemXML& opcoes = OpcoesDoItem();
    const bool gravou = ::GravaItemDevolucao(opcoes, sPbOrigemExecucao);
    // Taken back before the check, so the dialog has the new value even when the exception
    // follows.
    iPvContaNotaDevol = opcoes.iPvContaNotaDevol;
    // The links are part of the invoice: without them it does not stand.
    if (!gravou) {
        throw Exception(QStringLiteral("Erro ao gravar tabela FAT_MOVIMENTO_ITEM_DEVOLUCAO."));
    }
}
