/*
 * Judges a typed discount or increase by running it past a series of limits and returning a single
 * code. The part's figures are read first, then the resulting price is worked out. Later checks
 * may overwrite the code of earlier ones, so their order decides which broken limit the caller
 * sees. Company, branch, user limit and date come from the session object Aplicacao, while the
 * promotions object supplies the markup switch and the promotion price.
 */
#include "modules/general/commerce/uGeralDesconto.h"

#include "core/utils/QORUtilsNumeros.h"
#include "core/context/uAplicacao.h"
#include "modules/general/commerce/uGeralPromocao.h"
#include "modules/general/session/uValoresSQL.h"

namespace {

// What the check knows of the part.
struct TFigurasPeca {
    double Preco = 0;
    double PrecoMarkup = 0;
    double DescontoMaximo = 0;
    double ValEstoque = 0;
    double QtdContabil = 0;
};

TValoresSQL ValoresItem(int Item_Estoque) {
    TValoresSQL valores;
    valores.Sessao().Inteiro(QStringLiteral("ITEM"), Item_Estoque);
    return valores;
}

// The select must list its columns in the order read here, with the two stock figures first when
// comEstoque is set. Without a row figuras stays untouched, so the caller can try another query on
// it.
bool LeFiguras(const QString& sql, int Item_Estoque, bool comEstoque, TFigurasPeca& figuras) {
    const QVariantList linha = PrimeiraLinhaSQL(sql, ValoresItem(Item_Estoque).Params);
    if (linha.isEmpty()) {
        return false;
    }
    int i = 0;
    if (comEstoque) {
        figuras.ValEstoque = linha.at(i++).toDouble();
        figuras.QtdContabil = linha.at(i++).toDouble();
    }
    figuras.Preco = linha.at(i++).toDouble();
    figuras.PrecoMarkup = linha.at(i++).toDouble();
    figuras.DescontoMaximo = linha.at(i).toDouble();
    return true;
}

// The batch query brings the batch's maximum, the branch query the group's. When the chosen one
// finds no row kGrupo is tried, and if that fails too the figures remain 0. Stock amounts come
// only from the branch query, so in the other cases the caller's average cost is 0.
TFigurasPeca FigurasPeca(int Item_Estoque, bool regraLote) {
    static const QString kGrupo = QStringLiteral(
        "select PIE.PRECO_PUBLICO_ATUAL, PIE.PRECO_MARKUP, PGD.PCT_DESCONTO_VENDA from PEC_ITEM_ESTOQUE PIE, "
        "PEC_GRUPO_DESCONTO PGD where PIE.EMPRESA = :EMPRESA and PIE.ITEM_ESTOQUE = :ITEM and PGD.EMPRESA = "
        "PIE.EMPRESA and PGD.GRUPO_DESCONTO = PIE.GRUPO_DESCONTO");
    TFigurasPeca figuras;
    if (regraLote) {
        if (!LeFiguras(
                QStringLiteral("select PIE.PRECO_PUBLICO_ATUAL, PIE.PRECO_MARKUP, EC.DESCONTO_MAXIMO from "
                               "PEC_ITEM_ESTOQUE PIE, PEC_LOTE_ECONOMICO EC where PIE.EMPRESA = :EMPRESA "
                               "and PIE.ITEM_ESTOQUE = :ITEM and EC.EMPRESA = PIE.EMPRESA and "
                               "EC.COD_LOTE = PIE.LOTE_ECONOMICO"),
                Item_Estoque, false, figuras)) {
            LeFiguras(kGrupo, Item_Estoque, false, figuras);
        }
        return figuras;
    }
    // sdsItemGPDesconto: the branch's stock figures with the group's discount.
    if (!LeFiguras(
            QStringLiteral("select PIR.VAL_ESTOQUE, PIR.QTD_CONTABIL, PIE.PRECO_PUBLICO_ATUAL, "
                           "PIE.PRECO_MARKUP, PGD.PCT_DESCONTO_VENDA from PEC_ITEM_REVENDA PIR, "
                           "PEC_ITEM_ESTOQUE PIE, PEC_GRUPO_DESCONTO PGD where PIR.EMPRESA = :EMPRESA and "
                           "PIR.REVENDA = :REVENDA and PIR.ITEM_ESTOQUE = :ITEM and PIE.EMPRESA = "
                           "PIR.EMPRESA and PIE.ITEM_ESTOQUE = PIR.ITEM_ESTOQUE and PGD.EMPRESA = "
                           "PIE.EMPRESA and PGD.GRUPO_DESCONTO = PIE.GRUPO_DESCONTO"),
            Item_Estoque, true, figuras)) {
        LeFiguras(kGrupo, Item_Estoque, false, figuras);
    }
    return figuras;
}

bool RegraLoteLigada() {
    return PrimeiroValorSQL(
               QStringLiteral("select CONSISTE_DESC_LOTE from PEC_PARAMETRO where EMPRESA = :EMPRESA "
                              "and REVENDA = :REVENDA"),
               TValoresSQL().Sessao().Params)
               .toString() == QLatin1String("S");
}

// The part's discount-or-increase rule; the code as it stands when the part has none.
int RegraDaPeca(TPromocoesGeral& Promocoes, int Item_Estoque, double Vlr_Peca, int Politica,
                double precoLista, double resultante, int resultado) {
    const QString regra =
        PrimeiroValorSQL(
            QStringLiteral("select ACRESCIMO_DESCONTO from PEC_ITEM_ESTOQUE where EMPRESA = :EMPRESA "
                           "and ITEM_ESTOQUE = :ITEM"),
            ValoresItem(Item_Estoque).Params)
            .toString()
            .trimmed();
    if (regra.isEmpty()) {
        return resultado;
    }
    // The reference is the typed price under a policy, else the list price, and a promotion
    // replaces either. Against a reference of 100, rule D answers 6 for a result of 105 and rule A
    // answers 7 for 95.
    double referencia = Politica != 0 ? Vlr_Peca : precoLista;
    double precoPromocao = Vlr_Peca;
    if (Promocoes.ItemEmPromocao(Aplicacao->Empresa, Aplicacao->Revenda, Item_Estoque, precoPromocao,
                                 Aplicacao->DataProcessamento) > 0) {
        referencia = precoPromocao;
    }
    if (regra == QLatin1String("N")) {
        return 5;
    }
    if (regra == QLatin1String("D") && resultante > referencia) {
        return 6;
    }
    if (regra == QLatin1String("A") && resultante < referencia) {
        return 7;
    }
    // Code 4 is the starting value of an increase; a rule that lets the price through clears it,
    // while codes 1 to 3 stay.
    return resultado == 4 ? 0 : resultado;
}

double LimiteDoCliente(const QString& sql, int Nro_cliente) {
    return PrimeiroValorSQL(sql, TValoresSQL().Inteiro(QStringLiteral("CLIENTE"), Nro_cliente).Params)
        .toDouble();
}

}  // namespace

int Desconto_Individual(TPromocoesGeral& Promocoes, const std::function<bool(int)>& PossuiFuncao,
                        int Item_Estoque, double Pct_Desconto, double Vlr_Peca, bool VerificarPermissaoItem,
                        int Nro_cliente, int Politica, const QString& OrigemContato) {
    int resultado = 4;
    const bool regraLote = RegraLoteLigada();
    Promocoes.DefinirUtilizaPrecoMarkup(Aplicacao->DepartamentoUsuario, PossuiFuncao);
    if (Item_Estoque <= 0) {
        return 4;
    }
    const TFigurasPeca peca = FigurasPeca(Item_Estoque, regraLote);
    // Above 100 the percentage stands for the whole new price, not for the amount added: on a base
    // of 50, 120 gives 60, while 20 is a discount and gives 40.
    const bool aumento = Pct_Desconto > 100;
    double base = Vlr_Peca;
    if (Vlr_Peca <= 0) {
        base = Promocoes.bpvUsaPrecoMarkUp && peca.PrecoMarkup > 0 ? peca.PrecoMarkup : peca.Preco;
    }
    double resultante = base * Pct_Desconto / 100;
    if (!aumento) {
        resultante = base - resultante;
        // A maximum of 0.009 or less counts as none. Once this limit is broken, the user's own is
        // not compared.
        if (Pct_Desconto > peca.DescontoMaximo && peca.DescontoMaximo > 0.009) {
            resultado = 1;
        } else {
            resultado = Pct_Desconto - Aplicacao->Pct_Usuario > 0.00001 ? 2 : 0;
        }
    }
    const double custoMedio =
        peca.ValEstoque > 0 && peca.QtdContabil > 0 ? peca.ValEstoque / peca.QtdContabil : 0;
    // Replaces codes 1 and 2, and also the 4 of an increase. A stock value of 300 over 10 units
    // makes 30, so a result of 29.99 gives 3 and 30 passes.
    if (ArredondaValor(-2, custoMedio) - resultante > 0.001) {
        resultado = 3;
    }
    if (VerificarPermissaoItem) {
        resultado =
            RegraDaPeca(Promocoes, Item_Estoque, Vlr_Peca, Politica, peca.Preco, resultante, resultado);
        if (Nro_cliente > 0 && !aumento) {
            const double limite = LimiteDoCliente(
                QStringLiteral("select PCT_DESCONTO from FAT_CLIENTE where CLIENTE = :CLIENTE"), Nro_cliente);
            // A limit of 0 means the customer has none. With a limit of 5, a discount of 10 turns
            // whatever code was there into 8.
            if (limite > 0 && limite < Pct_Desconto) {
                resultado = 8;
            }
        }
    }
    // Applies to origin P whether or not VerificarPermissaoItem is set. An 8 is kept, so the
    // customer's own limit is reported before the segment's.
    if (Nro_cliente > 0 && !aumento && OrigemContato == QLatin1String("P") && resultado != 8) {
        const double limite = LimiteDoCliente(
            QStringLiteral(
                "select FS.PCTO_DESC_PERMITIDO from FAT_SEGMENTO FS, FAT_CLIENTE FC where FC.CLIENTE = "
                ":CLIENTE and FS.SEGMENTO = FC.SEGMENTO_PADRAO"),
            Nro_cliente);
        if (limite > 0 && limite < Pct_Desconto) {
            resultado = 9;
        }
    }
    return resultado;
}
