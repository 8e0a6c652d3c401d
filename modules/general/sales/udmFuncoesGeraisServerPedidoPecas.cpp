// Lines of a parts sale document (an order or budget the caller holds as a packet): each new line
// takes the stock item's data, the entered quantity, price and discount, and its taxes (IPI, the
// ICMS bases and ICMS-ST of the own operation or retained, with the poverty fund), so that the
// caller shows a complete line once it is inserted. Also the item's price by valuation letter and
// the public price history.

#include <nlohmann/json.hpp>

#include <QStringList>
#include <cmath>

#include "core/utils/QORUtils.h"
#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsNumeros.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/session/udmGeralServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

namespace {

// Size below which an amount counts as none. It serves both the discount test in PreparaItemPeca
// and the margin test in CalculaStRetido.
constexpr double kLimiteDesconto = 0.001;

// What the line reads of the stock item, of the item in the branch and of its tax code.
struct TItemPeca {
    QString Publico, IpiVenda, Descricao, Categoria, Fornecedor, PosicaoFiscal, ItemDeFabrica, Substituicao;
    double AliquotaIpi = 0, PrecoPublico = 0, LoteEconomico = 0, PctPisImporta = 0, QtdTerceiros = 0;
    // The first two are amounts per unit, derived from the branch's stock totals. A 0 in
    // EstoqueSemStUnitario rules out the own-operation ST, and a 0 in BaseStUnitaria leaves ST
    // mode B without a base.
    double BaseStUnitaria = 0, EstoqueSemStUnitario = 0, Margem = 0;
    int Tributacao = 0, TributacaoBonificacao = 0;
};

// Rounded to cents when both the value and the quantity are above 0; 0 otherwise.
double PorUnidade(double valor, double quantidade) {
    // The quantity test also protects the division: 100 over 3 units gives 33.33, while a quantity
    // of 0 or less gives 0.
    return valor > 0 && quantidade > 0 ? ArredondaValor(-2, valor / quantidade) : 0;
}

TItemPeca LeItemPeca(int item, const QString& modoSt) {
    // The left joins keep the item when it has no branch row, category or tax code; those columns
    // come back null and end as 0 or empty text. MODO chooses the margin: V takes the item's own
    // in the branch, other modes take the category's.
    const QVariantList l = PrimeiraLinhaSQL(
        QStringLiteral(
            "select I.ITEM_ESTOQUE_PUB, I.ALIQUOTA_IPI, I.IPI_VENDA, I.PRECO_PUBLICO_ATUAL, I.CODIGO_TRIBUTACAO_S, "
            "I.CODIGO_TRIBUTACAO_BONIF, I.DES_ITEM_ESTOQUE, I.CATEGORIA, I.LOTE_ECONOMICO, I.FORNECEDOR, "
            "I.POSICAO_FISCAL, I.ITEM_DE_FABRICA, I.PCT_PIS_IMPORTA, R.BASE_ICMS_RETIDO, R.QTD_CONTABIL, "
            "R.VAL_ESTOQUE_SEM_ICMSRET, R.QTD_PERTENCE_TERCEIROS, T.SUBSTITUICAO, case when :MODO = 'V' then "
            "R.PCT_MARGEM_LUCRO else C.PCT_MARGEM_LUCRO end from PEC_ITEM_ESTOQUE I left join PEC_ITEM_REVENDA R on "
            "R.EMPRESA = I.EMPRESA and R.REVENDA = :REVENDA and R.ITEM_ESTOQUE = I.ITEM_ESTOQUE left join "
            "PEC_CATEGORIA C on C.EMPRESA = I.EMPRESA and C.CATEGORIA = I.CATEGORIA left join GER_CODIGO_TRIBUTACAO "
            "T on T.EMPRESA = I.EMPRESA and T.CODIGO_TRIBUTACAO = I.CODIGO_TRIBUTACAO_S where I.EMPRESA = :EMPRESA "
            "and I.ITEM_ESTOQUE = :ITEM"),
        TValoresSQL().Sessao().Inteiro(QStringLiteral("ITEM"), item).Texto(QStringLiteral("MODO"), modoSt).Params);
    // The indexes follow the select list, so a column added in its middle shifts those after it.
    // value() gives an empty QVariant past the end, which is why an unknown item produces zeros
    // and empty texts instead of an index error.
    TItemPeca p;
    p.Publico = l.value(0).toString();
    p.AliquotaIpi = l.value(1).toDouble();
    p.IpiVenda = l.value(2).toString();
    p.PrecoPublico = l.value(3).toDouble();
    p.Tributacao = l.value(4).toInt();
    p.TributacaoBonificacao = l.value(5).toInt();
    p.Descricao = l.value(6).toString();
    p.Categoria = l.value(7).toString();
    p.LoteEconomico = l.value(8).toDouble();
    p.Fornecedor = l.value(9).toString();
    p.PosicaoFiscal = l.value(10).toString();
    p.ItemDeFabrica = l.value(11).toString();
    p.PctPisImporta = l.value(12).toDouble();
    // Read ahead of its turn because it divides both the retained base (13) and the stock value
    // without ST (15).
    const double qtdContabil = l.value(14).toDouble();
    p.BaseStUnitaria = PorUnidade(l.value(13).toDouble(), qtdContabil);
    p.EstoqueSemStUnitario = PorUnidade(l.value(15).toDouble(), qtdContabil);
    p.QtdTerceiros = l.value(16).toDouble();
    p.Substituicao = l.value(17).toString();
    p.Margem = l.value(18).toDouble();
    return p;
}

// The percentages of the operation's tax code.
struct TTributacaoPeca {
    QString Substituicao;
    double BaseIcm = 0, BaseIcmsNormal = 0, PctBaseIcmsRetido = 0;
};

// Works on the code resolved for the operation, which may differ from the one on the item. An
// unknown code gives zeros and an empty Substituicao, and PreparaItemPeca then drops the margin.
TTributacaoPeca LeTributacaoPeca(int codigo) {
    const QVariantList l = PrimeiraLinhaSQL(
        QStringLiteral("select SUBSTITUICAO, BASE_ICM, BASE_ICMS_NORMAL, PCT_BASE_ICMS_RETIDO from "
                       "GER_CODIGO_TRIBUTACAO where EMPRESA = :EMPRESA and CODIGO_TRIBUTACAO = :CODIGO"),
        TValoresSQL().Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa).Inteiro(QStringLiteral("CODIGO"), codigo)
            .Params);
    // The braces fill the struct by position, so the select list, these values and the member
    // declarations must keep one order.
    return {l.value(0).toString(), l.value(1).toDouble(), l.value(2).toDouble(), l.value(3).toDouble()};
}

// What the ST computation reads of the CFOP.
struct TCfopPeca {
    bool SomaRetido = false;
    double AliquotaIcms = 0, IcmsRetido = 0, PctFecop = 0;
    QString StBruto;
};

TCfopPeca LeCfopPeca(int cfop) {
    const QVariantList l = PrimeiraLinhaSQL(
        QStringLiteral("select SOMA_ICMS_RETIDO_NOTA, SOMA_ICMS_RETIDO_NOTA_DE, SOMA_ICMS_RETIDO_NOTA_PF, "
                       "ALIQUOTA_ICMS, ICMS_RETIDO, CALCULAR_ICMS_ST_BRUTO, PCT_FECOP from FAT_CODFISCAL_OPERACAO where "
                       "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CODFISCAL_OPERACAO = :CFOP"),
        TValoresSQL().Sessao().Inteiro(QStringLiteral("CFOP"), cfop).Params);
    TCfopPeca c;
    // An S in any one of the three columns is enough, and CalculaStRetido runs only when this is
    // true.
    c.SomaRetido = l.value(0).toString() == QLatin1String("S") || l.value(1).toString() == QLatin1String("S") ||
                   l.value(2).toString() == QLatin1String("S");
    c.AliquotaIcms = l.value(3).toDouble();
    c.IcmsRetido = l.value(4).toDouble();
    c.StBruto = l.value(5).toString();
    c.PctFecop = l.value(6).toDouble();
    return c;
}

QString LocacaoPeca(int item) {
    const QVariantList l = PrimeiraLinhaSQL(
        QStringLiteral("select LOCACAO_ZONA, LOCACAO_RUA, LOCACAO_ESTANTE, LOCACAO_PRATELEIRA, LOCACAO_NUMERO from "
                       "PEC_ITEM_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA and ITEM_ESTOQUE = :ITEM"),
        TValoresSQL().Sessao().Inteiro(QStringLiteral("ITEM"), item).Params);
    QStringList partes;
    for (int i = 0; i < 5; ++i) {
        partes << l.value(i).toString();
    }
    // Empty parts keep their separators: zone A and street 1 with nothing else give "A 1" followed
    // by three spaces.
    return partes.join(QLatin1Char(' '));
}

// IndTot is the third character of the person type argument ("J;0"); 1 when there is none.
int IndTotDaPessoa(const QString& pFisjur) {
    // "J" alone gives 1 and "J;0" gives 0. A two-character "J;" passes this test but has no third
    // character, so it ends in the exception below.
    if (pFisjur.size() < 2) {
        return 1;
    }
    const QString digito = pFisjur.mid(2, 1);
    if (digito.size() != 1 || !digito.at(0).isDigit()) {
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(digito));
    }
    return digito.toInt();
}

void Zera(TDataSet& linha, const QStringList& campos) {
    for (const QString& campo : campos) {
        linha.FieldByName(campo).SetAsFloat(0);
    }
}

// The numeric fields of the retained ST. A new one belongs here too, or it would keep a stale
// value when CalculaStRetido finds no tax to charge.
const QStringList kCamposSt = {
    QStringLiteral("BASE_ICMS_RETIDO_UNITARIO"), QStringLiteral("BASE_ICMS_RETIDO"),
    QStringLiteral("VALOR_ICMS_RETIDO"),         QStringLiteral("ALIQUOTA_ICMS"),
    QStringLiteral("ICMS_RETIDO"),               QStringLiteral("ICMS_INTERESTADUAL"),
    QStringLiteral("ALIQ_ICMS_COMB_POBRE"),      QStringLiteral("VAL_ICMS_COMB_POBREZA"),
    QStringLiteral("VAL_BC_FCP")};

// Runs before the ST calculation, so that a line without ST holds zeros, and again when
// CalculaStRetido has already written a base but gets no tax. The category is text and is cleared
// apart from the list.
void ZeraSt(TDataSet& linha) {
    Zera(linha, kCamposSt);
    linha.FieldByName(QStringLiteral("CATEGORIA_PECAS_ST")).SetAsString(QString());
}

// For columns that the caller's packet may not carry: a null from FindField drops the value
// quietly.
void GravaSeExiste(TDataSet& linha, const QString& campo, const QVariant& valor) {
    if (TField* f = linha.FindField(campo)) {
        f->SetValue(valor);
    }
}

// IPI of the line: a devolution keeps the base and rate only; the sale rule needs the branch,
// the item and the transaction to charge it, IndTot 1 and no IPI framing of the customer.
void CalculaIpiItemPeca(TdmFuncoesGeraisServer& s, TDataSet& linha, const TItemPeca& item,
                        const TArgumentosItemPeca& a, int tributacao, int indTot, double liquido, double quantidade,
                        double frete, double preco) {
    // Must come before the sale rule, since it returns without charging. VALOR_IPI is not written
    // on this path.
    if (Aplicacao->Tributa_IPI_Pecas && a.SubTipoTransacao == QLatin1String("D")) {
        linha.FieldByName(QStringLiteral("BASE_IPI")).SetAsFloat(liquido);
        linha.FieldByName(QStringLiteral("ALIQUOTA_IPI")).SetAsFloat(item.AliquotaIpi);
        return;
    }
    // EnquadramentoIPI stands last so that it is called only when the other conditions already
    // hold.
    if (Aplicacao->Tributa_IPI_Pecas && item.IpiVenda == QLatin1String("S") &&
        a.pIpiVendaTransacao == QLatin1String("S") && indTot == 1 &&
        !s.EnquadramentoIPI(Aplicacao->Empresa, Aplicacao->Revenda, a.TipoTransacao, tributacao,
                          Aplicacao->Codigo_do_Cliente)) {
        // The base is the net unit price, except for subtype T, which ignores the discount and
        // takes the entered price or the item's public price, as pCalculaIPIValorizacao says.
        double base = liquido;
        if (a.SubTipoTransacao == QLatin1String("T")) {
            base = a.pCalculaIPIValorizacao ? preco : item.PrecoPublico;
        }
        linha.FieldByName(QStringLiteral("ALIQUOTA_IPI")).SetAsFloat(item.AliquotaIpi);
        // Freight is added once for the line, not per unit: a base of 100, quantity 2, freight 10
        // and a rate of 5 give (200 + 10) * 5 / 100 = 10.50.
        linha.FieldByName(QStringLiteral("VALOR_IPI"))
            .SetAsFloat(ArredondaValor(-2, (base * quantidade + frete) * item.AliquotaIpi / 100));
        linha.FieldByName(QStringLiteral("BASE_IPI")).SetAsFloat(base + frete);
        return;
    }
    Zera(linha, {QStringLiteral("ALIQUOTA_IPI"), QStringLiteral("VALOR_IPI"), QStringLiteral("BASE_IPI")});
}

// ICMS-ST of the own operation, from the stock value without ST; a negative result leaves none.
void CalculaStOperacaoPropria(TDataSet& linha, const TItemPeca& item, const TCfopPeca& c, double quantidade,
                              double margem) {
    // The call fills these three by reference. It reads VALOR_TOTAL from the line, so the price,
    // discount and quantity must already be written.
    double base = 0, retido = 0, propria = 0;
    TdmFuncoesGeraisServer::CalculaValorICMSRetidoOP(quantidade, item.EstoqueSemStUnitario,
                             linha.FieldByName(QStringLiteral("VALOR_TOTAL")).AsFloat(), margem, c.IcmsRetido, base,
                             retido, propria);
    // A tax of exactly 0 is still written with its base and rate; a negative one clears the
    // fields, including the margin written earlier.
    if (retido < 0) {
        Zera(linha, {QStringLiteral("VAL_ICMS_OPER_PROPRIA"), QStringLiteral("BASE_ICMS_RETIDO"),
                     QStringLiteral("VALOR_ICMS_RETIDO"), QStringLiteral("ICMS_RETIDO"),
                     QStringLiteral("PCT_MARGEM_LUCRO")});
        return;
    }
    linha.FieldByName(QStringLiteral("BASE_ICMS_OPERACAO_PROPRIA")).SetAsFloat(item.EstoqueSemStUnitario);
    linha.FieldByName(QStringLiteral("VAL_ICMS_OPER_PROPRIA")).SetAsFloat(propria);
    linha.FieldByName(QStringLiteral("VALOR_ICMS_RETIDO")).SetAsFloat(retido);
    linha.FieldByName(QStringLiteral("BASE_ICMS_RETIDO")).SetAsFloat(base);
    linha.FieldByName(QStringLiteral("ICMS_RETIDO")).SetAsFloat(c.IcmsRetido);
    linha.FieldByName(QStringLiteral("PCT_MARGEM_LUCRO")).SetAsFloat(margem);
}

// Retained ICMS-ST, its base by the ST mode letter; a result of 0 or less leaves none.
void CalculaStRetido(TdmFuncoesGeraisServer& s, TDataSet& linha, const TItemPeca& item, const TTributacaoPeca& t,
                     const TCfopPeca& c, const TArgumentosItemPeca& a, int cfop, double quantidade, double margem,
                     double baseNormal) {
    // These come from the line itself, so PreparaItemPeca must have written the discount and total
    // and run the IPI step before this.
    const double ipi = linha.FieldByName(QStringLiteral("VALOR_IPI")).AsFloat();
    const double desconto = linha.FieldByName(QStringLiteral("VALOR_DESCONTO")).AsFloat();
    const double total = linha.FieldByName(QStringLiteral("VALOR_TOTAL")).AsFloat();
    // Example with public price 50, quantity 4, unit discount 5 and IPI 20. By default the base is
    // 200 and the unit base 45; mode V gives 20 + 200 - 5 = 215 and 20 + 50 - 5 = 65. Mode B with
    // a stock base of 30 gives 120 and 30, leaving price and discount out.
    double base = item.PrecoPublico * quantidade;
    double unitaria = item.PrecoPublico - desconto;
    if (a.Para_ICMS_Retido == QLatin1String("B")) {
        base = item.BaseStUnitaria * quantidade;
        unitaria = item.BaseStUnitaria;
    } else if (a.Para_ICMS_Retido == QLatin1String("V")) {
        base = ipi + item.PrecoPublico * quantidade - desconto;
        unitaria = ipi + item.PrecoPublico - desconto;
    }
    linha.FieldByName(QStringLiteral("BASE_ICMS_RETIDO")).SetAsFloat(base);
    linha.FieldByName(QStringLiteral("BASE_ICMS_RETIDO_UNITARIO")).SetAsFloat(unitaria);
    TResultadoICMSRetido r;
    // Without a positive base the result keeps its defaults, and the test after this block clears
    // the line before reading it.
    if (base > 0) {
        // VALOR_TOTAL already has the discount taken off; a CFOP with S in CALCULAR_ICMS_ST_BRUTO
        // gets the line's unit discount added back.
        const double bruto = total + (c.StBruto == QLatin1String("S") ? desconto : 0);
        // The customer's state is passed on only when DIFAL is asked for and the margin is
        // practically 0; otherwise an empty state goes in. The value is kept in a member of the
        // module and so outlives this line, until the next calculation overwrites it.
        s.sPvUFClienteAux = a.pCalculaComDifal && std::abs(margem) < kLimiteDesconto ? a.pUFCliente : QString();
        TEntradaICMSRetido e;
        e.PPara_ICMS_Retido = a.Para_ICMS_Retido;
        e.Quantidade = quantidade;
        e.Valor_IPI = ipi;
        e.Pct_Margem_Lucro = margem;
        e.Base_ICMS_Retido = unitaria;
        // The tax code's retained base percentage wins when above 0, else the normal ICMS base
        // applies: a gross of 200 with percentages 0 and 60 gives 120.
        e.Valor_Total_Item = bruto * (t.PctBaseIcmsRetido > 0 ? t.PctBaseIcmsRetido : t.BaseIcm) / 100;
        e.Aliquota_ICMS = c.AliquotaIcms;
        e.Aliq_ICMS_Retido = c.IcmsRetido;
        e.ICMS_Interestadual = a.ICMS_InterEstadual;
        e.PSuframa = a.pSuframa;
        // Uses the total after discount, whatever the CFOP says about gross ST, and the base
        // percentage that PreparaItemPeca chose for the customer's regime.
        e.ValorTotalItemICMSNormal = total * (baseNormal > 0 ? baseNormal : t.BaseIcm) / 100;
        e.PPctCargaTribMedia = a.pPctCargaTribMedia;
        e.PSomaIPIICMSCalcST = a.pSomaIPIICMSCalcST;
        e.PctBaseICMSRetido = t.PctBaseIcmsRetido;
        e.PUFCliente = s.sPvUFClienteAux;
        e.PPctFECP = c.PctFecop;
        e.PAliqFCPST = s.RetornaAliqFCPST(Aplicacao->Empresa, Aplicacao->Revenda, cfop, Aplicacao->Codigo_do_Cliente,
                                          Aplicacao->UFRevenda);
        e.PbFCPCompoeICMSSTDIFAL = s.RetornaFCPCompoeICMSSTDIFAL(a.pUFCliente);
        TdmFuncoesGeraisServer::CalculaValorICMSRetido(e, r);
    }
    if (base <= 0 || r.Valor_ICMS_Retido <= 0) {
        ZeraSt(linha);
        return;
    }
    // Replaces the provisional base written above with the one the calculation settled on.
    // BASE_ICMS_RETIDO_UNITARIO keeps the earlier value.
    linha.FieldByName(QStringLiteral("BASE_ICMS_RETIDO")).SetAsFloat(r.BaseF_ICMS_Retido);
    linha.FieldByName(QStringLiteral("VALOR_ICMS_RETIDO")).SetAsFloat(r.Valor_ICMS_Retido);
    linha.FieldByName(QStringLiteral("ALIQUOTA_ICMS")).SetAsFloat(c.AliquotaIcms);
    linha.FieldByName(QStringLiteral("ICMS_RETIDO")).SetAsFloat(c.IcmsRetido);
    linha.FieldByName(QStringLiteral("ICMS_INTERESTADUAL")).SetAsFloat(a.ICMS_InterEstadual);
    linha.FieldByName(QStringLiteral("CATEGORIA_PECAS_ST")).SetAsString(item.Categoria);
    linha.FieldByName(QStringLiteral("ALIQ_ICMS_COMB_POBRE")).SetAsFloat(c.PctFecop);
    linha.FieldByName(QStringLiteral("VAL_ICMS_COMB_POBREZA")).SetAsFloat(r.PValFCP);
    // The poverty fund shares the ST base, but that base is recorded only if the fund has an
    // amount; otherwise the field stays at the 0 set by ZeraSt.
    if (r.PValFCP > 0) {
        linha.FieldByName(QStringLiteral("VAL_BC_FCP")).SetAsFloat(r.BaseF_ICMS_Retido);
    }
}

}  // namespace

// Adds one line to the document for each selected row. The arguments name the columns to read, and
// an empty name means the selection lacks that data: quantity then falls back to 1, and order,
// price and discount to 0.
void TdmFuncoesGeraisServer::InsereSelecao(TDataPacket& pcdsSelecao, const TDataPacket& pcdsSelecionado,
                                           const TArgumentosItemPeca& a, const QString& pCampoOrdem,
                                           const QString& pCampoCodigo, const QString& pCampoQuantidade,
                                           const QString& pCampoPreco, const QString& pCampoDesconto,
                                           const QString& pCampoPreco4Casas, const QString& pCampoPerDesconto) {
    TClientDataSet linhas(this);
    linhas.SetData(pcdsSelecao);
    TClientDataSet selecao(this);
    selecao.SetData(pcdsSelecionado);
    // The four-decimal price column is used only while UltimoMenuChamado is 81000, and then for
    // brand type P or when the module's flag is on.
    const bool quatroCasas = (Aplicacao->TipoMarca == QLatin1String("P") || bPvUtiliza4DecimaisPecas) &&
                             Aplicacao->UltimoMenuChamado == 81000;
    const QString campoPreco = quatroCasas ? pCampoPreco4Casas : pCampoPreco;
    int semOrdem = 0;
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
        const TField* ordemCompra = selecao.FindField(QStringLiteral("ORDEM_COMPRA_CLIENTE"));
        const TField* itemCompra = selecao.FindField(QStringLiteral("COD_ITEM_PEDIDO_COMPRA"));
        const TField* frete = selecao.FindField(QStringLiteral("VAL_FRETE"));
        int ordem = 0;
        // Rows with no order of their own are numbered by a separate counter: orders 0, 5, 0
        // become 1, 5, 2.
        if (!pCampoOrdem.isEmpty()) {
            ordem = selecao.FieldByName(pCampoOrdem).AsInteger();
            if (ordem < 1) {
                ordem = ++semOrdem;
            }
        }
        const int item = selecao.FieldByName(pCampoCodigo).AsInteger();
        double quantidade = 1, preco = 0, desconto = 0, pct = 0;
        if (!pCampoQuantidade.isEmpty()) {
            quantidade = selecao.FieldByName(pCampoQuantidade).AsFloat();
        }
        // Price depends on the quantity column being named, and discount on both, so a selection
        // without quantities enters with price 0 for PreparaItemPeca to store.
        if (!pCampoQuantidade.isEmpty() && !pCampoPreco.isEmpty()) {
            preco = selecao.FieldByName(campoPreco).AsFloat();
        }
        if (!pCampoQuantidade.isEmpty() && !pCampoPreco.isEmpty() && !pCampoDesconto.isEmpty()) {
            // The selection holds the discount of the whole row, while PreparaItemPeca expects it
            // per unit: 30 over a quantity of 3 becomes 10. Up to half a cent counts as no
            // discount, though the percentage is still read.
            const double total = selecao.FieldByName(pCampoDesconto).AsFloat();
            desconto = std::abs(total) > 0.005 ? total / quantidade : 0;
            pct = selecao.FieldByName(pCampoPerDesconto).AsFloat();
        }
        PreparaItemPeca(linhas, ordem, item, quantidade, preco, desconto, pct, frete ? frete->AsFloat() : 0, a,
                        ordemCompra ? ordemCompra->AsString() : QString(),
                        itemCompra ? itemCompra->AsString() : QString());
    }
    // The caller's packet is assigned only after the loop, so an exception on one row hands back
    // none of the new lines.
    pcdsSelecao = linhas.Data();
}

// Same path as InsereSelecao for a single item with values already at hand. Here the discount must
// come per unit, because nothing divides it by the quantity.
void TdmFuncoesGeraisServer::InsereUmItem(int Ordem, int itemestoque, double quantidade, double valor,
                                          double desconto, double pctdesconto, double val_frete,
                                          TDataPacket& pcdsSelecao, const TArgumentosItemPeca& a,
                                          const QString& pOrdemCompraCliente, const QString& pCodItemPedidoCompra) {
    TClientDataSet linhas(this);
    linhas.SetData(pcdsSelecao);
    PreparaItemPeca(linhas, Ordem, itemestoque, quantidade, valor, desconto, pctdesconto, val_frete, a,
                    pOrdemCompraCliente, pCodItemPedidoCompra);
    pcdsSelecao = linhas.Data();
}

// Builds and posts one complete line. The steps depend on each other through the line's fields:
// price and discount come first, IPI next, and ST last because it reads the total and the IPI.
// Rates, CFOP and tax codes are looked up for the session's company, branch and customer.
void TdmFuncoesGeraisServer::PreparaItemPeca(TDataSet& linha, int Ordem, int itemestoque, double quantidade,
                                             double valor, double desconto, double pctdesconto, double val_frete,
                                             const TArgumentosItemPeca& a, const QString& pOrdemCompraCliente,
                                             const QString& pCodItemPedidoCompra) {
    const QString pessoa = a.pFisjur.left(1);
    // Read before Insert, so a malformed person argument raises its exception while no line is
    // open.
    const int indTot = IndTotDaPessoa(a.pFisjur);
    const TItemPeca item = LeItemPeca(itemestoque, a.Para_ICMS_Retido);
    double margem = item.Margem;
    // An IndTot of 0 switches to the item's bonus tax code if it has one: "J;0" with a bonus code
    // of 12 uses 12, while "J;0" with code 0 keeps the normal one.
    const bool bonificacao = indTot == 0 && item.TributacaoBonificacao > 0;
    // The new tax-code and CFOP reference is in use: the CFOP follows the item's own code.
    const int tributacaoItem = bonificacao ? item.TributacaoBonificacao : item.Tributacao;
    // The item's code is only the starting point; the one returned for the transaction and
    // customer supplies the ICMS percentages and substitution flag. The CFOP lookup further down
    // still uses the item's code.
    const int tributacao =
        dmGeralServer->RetornaCodTributacao(Aplicacao->Empresa, Aplicacao->Revenda, a.TipoTransacao, tributacaoItem,
                                            Aplicacao->Codigo_do_Cliente, item.PosicaoFiscal, 0);
    const TTributacaoPeca t = LeTributacaoPeca(tributacao);
    // The alternative base applies only if the tax code has one and the pEnquadradoSimples
    // argument is set.
    const double baseNormal = t.BaseIcmsNormal != 0 && a.pEnquadradoSimples ? t.BaseIcmsNormal : t.BaseIcm;
    // Without substitution the margin becomes 0, which also rules out the own-operation ST below.
    if (t.Substituicao != QLatin1String("S")) {
        margem = 0;
    }

    linha.Insert();
    linha.FieldByName(QStringLiteral("ORDEM")).SetAsInteger(Ordem);
    linha.FieldByName(QStringLiteral("ITEM_ESTOQUE")).SetAsInteger(itemestoque);
    linha.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB")).SetAsString(item.Publico);
    linha.FieldByName(QStringLiteral("ITEM_ESTOQUE_PUB_PAF")).SetAsString(CompletaCampo(item.Publico, QStringLiteral("N"), 14));
    linha.FieldByName(QStringLiteral("DES_ITEM_ESTOQUE")).SetAsString(item.Descricao);
    linha.FieldByName(QStringLiteral("LOTE_ECONOMICO")).SetAsFloat(item.LoteEconomico);
    linha.FieldByName(QStringLiteral("FORNECEDOR")).SetAsString(item.Fornecedor);
    linha.FieldByName(QStringLiteral("LOCACAO")).SetAsString(LocacaoPeca(itemestoque));
    linha.FieldByName(QStringLiteral("QUANTIDADE")).SetAsFloat(quantidade);
    linha.FieldByName(QStringLiteral("VALOR")).SetAsFloat(valor);
    linha.FieldByName(QStringLiteral("VAL_UNITARIO_4CASAS")).SetAsFloat(valor);
    linha.FieldByName(QStringLiteral("PCT_MARGEM_LUCRO")).SetAsFloat(margem);
    linha.FieldByName(QStringLiteral("PCT_PIS_IMPORTA")).SetAsFloat(item.PctPisImporta);
    linha.FieldByName(QStringLiteral("POSICAO_FISCAL")).SetAsInteger(StrToIntDef(item.PosicaoFiscal, 0));
    linha.FieldByName(QStringLiteral("PCT_BASE_ICMS_RETIDO")).SetAsFloat(t.PctBaseIcmsRetido);
    // Availability is asked for the company and branch in the arguments, which need not be the
    // session's.
    linha.FieldByName(QStringLiteral("QTDE_DISPONIVEL"))
        .SetAsFloat(dmGeralServer->MovimentaItem(sdsAux->SQLConnection(), a.CEmpresa, a.CRevenda, itemestoque,
                                                 QStringLiteral("DISPONIVEL"), QStringLiteral("BALCAO"), 0, true));
    linha.FieldByName(QStringLiteral("QTD_PERTENCE_TERCEIROS")).SetAsFloat(item.QtdTerceiros);
    // A bonus line stores the bonus code itself, other lines the code resolved for the operation.
    GravaSeExiste(linha, QStringLiteral("CODIGO_TRIBUTACAO_S"),
                  bonificacao ? item.TributacaoBonificacao : tributacao);

    // A negative discount is taken as its size; a price not below the reference keeps no percentage.
    const double descontoUnitario = std::abs(desconto);
    linha.FieldByName(QStringLiteral("VALOR_DESCONTO")).SetAsFloat(descontoUnitario);
    // With a price of 100, quantity 2 and a discount of -10, the total is (100 - 10) * 2 = 180.
    linha.FieldByName(QStringLiteral("VALOR_TOTAL")).SetAsFloat((valor - descontoUnitario) * quantidade);
    double pct = pctdesconto;
    // With a reference price of 100, selling at 110 less 10 leaves nothing below it and the
    // percentage becomes 0; 100 less 10 is 10 below and keeps it. The signed discount is tested
    // here, so a negative one keeps its percentage.
    if (desconto >= kLimiteDesconto &&
        RetornaPrecoPublico(a.pValorizacao, a.pUsaPrecoMarkUp, itemestoque) - (valor - desconto) <= kLimiteDesconto) {
        pct = 0;
    }
    linha.FieldByName(QStringLiteral("PCT_DESCONTO")).SetAsFloat(pct);

    // Has to run before the ST step, whose mode V adds VALOR_IPI to the base.
    CalculaIpiItemPeca(*this, linha, item, a, tributacao, indTot, valor - descontoUnitario, quantidade, val_frete, valor);

    // Gives the tax fields a defined 0 first, because the ST block below may be skipped or may
    // fill just some of them.
    ZeraSt(linha);
    Zera(linha, {QStringLiteral("BASE_ICMS_OPERACAO_PROPRIA"), QStringLiteral("VAL_ICMS_OPER_PROPRIA"),
                 QStringLiteral("VAL_BCFCP_ST"), QStringLiteral("VAL_FCP_ST")});
    linha.FieldByName(QStringLiteral("BASE_ICMS")).SetAsFloat(t.BaseIcm);
    linha.FieldByName(QStringLiteral("BASE_ICMS_NORMAL")).SetAsFloat(baseNormal);
    if (!pOrdemCompraCliente.isEmpty()) {
        GravaSeExiste(linha, QStringLiteral("ORDEM_COMPRA_CLIENTE"), pOrdemCompraCliente);
    }
    if (!pCodItemPedidoCompra.isEmpty()) {
        GravaSeExiste(linha, QStringLiteral("COD_ITEM_PEDIDO_COMPRA"), pCodItemPedidoCompra);
    }
    linha.FieldByName(QStringLiteral("INDTOT")).SetAsInteger(indTot);

    // An empty category argument accepts every item; otherwise only items of that category get ST
    // by mode.
    bool categoria = a.Categoria_Pecas_ST.isEmpty() || a.Categoria_Pecas_ST == item.Categoria;
    const bool operacaoPropria =
        margem > 0 && a.CalculaICMRetVendaDE == QLatin1String("S") && item.EstoqueSemStUnitario > 0;
    // The own-operation calculation takes over from the category rule, so that rule no longer
    // opens the ST block by itself.
    if (operacaoPropria) {
        categoria = false;
    }
    const int cfop = dmGeralServer->RetornaCFO(Aplicacao->Empresa, Aplicacao->Revenda, Aplicacao->UFRevenda,
                                               a.TipoTransacao, Aplicacao->Codigo_do_Cliente, tributacaoItem,
                                               QStringLiteral("P"), QString(), item.PosicaoFiscal,
                                               a.PIndicadorPresenca, 0);
    // Retained ST by mode needs a mode other than N and an accepted category. The next condition,
    // for state MT with person type F, opens the block even when this one fails.
    const bool pelaCategoria = !a.Para_ICMS_Retido.isEmpty() && a.Para_ICMS_Retido != QLatin1String("N") && categoria;
    const bool pessoaFisicaMT = a.pUFCliente == QLatin1String("MT") && pessoa == QLatin1String("F") &&
                                !a.TipoTransacao.isEmpty();
    // A CFOP of -1 gives no operation to read rates from, so the line keeps its zeros in the ST
    // fields.
    if (cfop != -1 && (pelaCategoria || operacaoPropria || pessoaFisicaMT)) {
        const TCfopPeca c = LeCfopPeca(cfop);
        // Mode V prefers the margin found for this customer and operation, and a result of 0 or
        // less keeps the current one. This can restore a margin that was set to 0 above, but
        // operacaoPropria was decided before it and does not change.
        if (a.Para_ICMS_Retido == QLatin1String("V")) {
            const double lida = BuscaPercMargemLucro(Aplicacao->Empresa, Aplicacao->Revenda,
                                                     Aplicacao->Codigo_do_Cliente, tributacaoItem, a.TipoTransacao,
                                                     Aplicacao->UFRevenda, item.PosicaoFiscal, item.ItemDeFabrica);
            if (lida > 0) {
                margem = lida;
                linha.FieldByName(QStringLiteral("PCT_MARGEM_LUCRO")).SetAsFloat(margem);
            }
        }
        linha.FieldByName(QStringLiteral("CALCULAR_ICMS_ST_BRUTO")).SetAsString(c.StBruto);
        // An own operation whose CFOP has no retained rate falls through to the retained
        // calculation, if the CFOP adds ST to the invoice.
        if (operacaoPropria && c.IcmsRetido > 0) {
            CalculaStOperacaoPropria(linha, item, c, quantidade, margem);
        } else if (c.SomaRetido) {
            CalculaStRetido(*this, linha, item, t, c, a, cfop, quantidade, margem, baseNormal);
        }
    }
    linha.Post();
}




// Reference price by valuation letter: G the warranty price, M and R the cost price, other letters
// the public or markup price. PreparaItemPeca compares the discounted price with it.
double TdmFuncoesGeraisServer::RetornaPrecoPublico(const QString& pValorizacao, bool pUsaPrecoMarkUp, int CodItem) {
    const QVariantList l = PrimeiraLinhaSQL(
        QStringLiteral("select PRECO_GARANTIA, PRECO_CUSTO, PRECO_PUBLICO_ATUAL, PRECO_MARKUP from PEC_ITEM_ESTOQUE "
                       "where EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"),
        TValoresSQL().Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa).Inteiro(QStringLiteral("ITEM"), CodItem)
            .Params);
    // An unknown item is worth 0, so a price compared with it is not below the reference.
    if (l.isEmpty()) {
        return 0;
    }
    if (pValorizacao == QLatin1String("G")) {
        return l.value(0).toDouble();
    }
    if (pValorizacao == QLatin1String("M") || pValorizacao == QLatin1String("R")) {
        return l.value(1).toDouble();
    }
    // The markup price replaces the public one only if requested and above 0, so an item without
    // markup still has a price.
    const double markUp = l.value(3).toDouble();
    return pUsaPrecoMarkUp && markUp > 0 ? markUp : l.value(2).toDouble();
}

// Keeps one price per item and day. Standard exceptions do not leave the method: they become a
// false result, with a message when one can be shown.
bool TdmFuncoesGeraisServer::GravaPrecoHistorico(int pEmpresa, int pItemEstoque, double pPreco,
                                                 TJSONCallback* cbPfMensagem, bool bPfAgenda) {
    try {
        TValoresSQL v;
        // Int cuts the time from the processing date, making the day the key: prices of 10 and
        // then 12 on the same day leave one row with 12.
        v.Inteiro(QStringLiteral("EMPRESA"), pEmpresa)
            .Inteiro(QStringLiteral("ITEM"), pItemEstoque)
            .Data(QStringLiteral("DIA"), Int(Aplicacao->DataProcessamento))
            .Numero(QStringLiteral("PRECO"), pPreco);
        // Shared by the select and the update, so the row tested is the row changed.
        const QString chave = QStringLiteral(" where EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM and DTA_ALTERACAO = :DIA");
        if (PrimeiroValorSQL(QStringLiteral("select 1 from PEC_PRECO_HISTORICO") + chave, v.Params).isValid()) {
            ExecutaSQL(QStringLiteral("update PEC_PRECO_HISTORICO set PRECO_PUBLICO = :PRECO") + chave, v.Params);
        } else {
            ExecutaSQL(QStringLiteral("insert into PEC_PRECO_HISTORICO (EMPRESA, ITEM_ESTOQUE, DTA_ALTERACAO, "
                                      "PRECO_PUBLICO) values (:EMPRESA, :ITEM, :DIA, :PRECO)"),
                       v.Params);
        }
        return true;
    } catch (const std::exception& erro) {
        // Scheduled runs pass bPfAgenda and get just the false result, as does a caller without a
        // callback.
        if (!bPfAgenda && cbPfMensagem) {
            // The platform's Exception carries its text as a QString, so it is used directly;
            // other exceptions offer only what(), read as UTF-8.
            const auto* propria = dynamic_cast<const Exception*>(&erro);
            cbPfMensagem->Execute(nlohmann::json((QStringLiteral("mtError") + SeparadorMensagem +
                                                  (propria ? propria->Message() : QString::fromUtf8(erro.what())))
                                                     .toStdString()));
        }
        return false;
    }
}
