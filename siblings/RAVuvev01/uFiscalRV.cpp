#include "siblings/RAVuvev01/uFiscalRV.h"

#include <cmath>

#include "platform/text/TextUtils.h"
#include "siblings/RAVuvev01/uConsultaRV.h"

namespace RV {
namespace {

TParams Parametros(std::initializer_list<std::pair<const char*, QVariant>> valores) {
    TParams params;
    for (const auto& [nome, valor] : valores) {
        TParam& param = params.CreateParam(ftUnknown, QString::fromLatin1(nome));
        if (valor.typeId() == QMetaType::QString) {
            param.SetAsString(valor.toString());
        } else {
            param.SetAsInteger(valor.toLongLong());
        }
    }
    return params;
}

std::optional<QVariantList> CodigoTributacao(TSQLConnection& conexao, int empresa, int codigo) {
    return PrimeiraLinha(
        conexao,
        QStringLiteral("select OPERACAO_FISCAL, COD_BENEFICIO_FISCAL from GER_CODIGO_TRIBUTACAO "
                       "where EMPRESA = :EMPRESA and CODIGO_TRIBUTACAO = :CODIGO"),
        Parametros({{"EMPRESA", empresa}, {"CODIGO", codigo}}));
}

// First digit of a CFOP by direction and destination.
int PrimeiroDigito(bool entrada, const QString& uf, const QString& ufRevenda) {
    const QString destino = UpperCase(Trim(uf));
    if (destino == QLatin1String("EX")) {
        return entrada ? 3 : 7;
    }
    if (destino.isEmpty() || destino == UpperCase(Trim(ufRevenda))) {
        return entrada ? 1 : 5;
    }
    return entrada ? 2 : 6;
}

}  // namespace

int RetornaCodTributacao(TSQLConnection& conexao, int empresa, int codTributacao,
                         QString& codigoBeneficioFiscal) {
    const auto linha = CodigoTributacao(conexao, empresa, codTributacao);
    if (!linha) {
        codigoBeneficioFiscal.clear();
        return -1;
    }
    codigoBeneficioFiscal = linha->at(1).isNull() ? QString() : Trim(linha->at(1).toString());
    return codTributacao;
}

TTributacaoPeca PegaCodTributacaoPeca(TSQLConnection& conexao, int empresa, int itemEstoque,
                                      const QString& entradaSaida) {
    const auto linha = PrimeiraLinha(
        conexao,
        QStringLiteral("select CODIGO_TRIBUTACAO_E, CODIGO_TRIBUTACAO_S, BASE_PIS, BASE_COFINS from "
                       "PEC_ITEM_ESTOQUE where EMPRESA = :EMPRESA and ITEM_ESTOQUE = :ITEM"),
        Parametros({{"EMPRESA", empresa}, {"ITEM", itemEstoque}}));
    TTributacaoPeca resultado;
    if (!linha) {
        return resultado;
    }
    const QVariant& codigo =
        UpperCase(Trim(entradaSaida)) == QLatin1String("E") ? linha->at(0) : linha->at(1);
    resultado.Codigo = codigo.isNull() ? -1 : codigo.toInt();
    resultado.BasePis = linha->at(2).toDouble();
    resultado.BaseCofins = linha->at(3).toDouble();
    return resultado;
}

int RetornaCFO(TSQLConnection& conexao, int empresa, int tributacao, const QString& uf,
               const QString& ufRevenda) {
    const auto linha = CodigoTributacao(conexao, empresa, tributacao);
    if (!linha || linha->at(0).isNull()) {
        return -1;
    }
    const int operacao = linha->at(0).toInt();
    int potencia = 1;
    while (potencia * 10 <= operacao) {
        potencia *= 10;
    }
    const int digito = operacao / potencia;
    if (operacao <= 0 || digito == 4 || digito > 7) {
        return -1;
    }
    return PrimeiroDigito(digito <= 3, uf, ufRevenda) * potencia + operacao % potencia;
}

double CalculaCustoReposicao(TSQLConnection& conexao, int empresa, int itemEstoque) {
    const auto linha = PrimeiraLinha(
        conexao,
        QStringLiteral(
            "select I.PRECO_A_VISTA, I.BASE_PIS, I.BASE_COFINS, G.PCT_DESCONTO, G.PCT_DESC_MONOFASICAS "
            "from PEC_ITEM_ESTOQUE I left join PEC_GRUPO_DESCONTO G on (G.EMPRESA = I.EMPRESA and "
            "G.GRUPO_DESCONTO = I.GRUPO_DESCONTO) where I.EMPRESA = :EMPRESA and I.ITEM_ESTOQUE = :ITEM"),
        Parametros({{"EMPRESA", empresa}, {"ITEM", itemEstoque}}));
    if (!linha) {
        return 0;
    }
    const bool monofasica = linha->at(1).toDouble() == 0 && linha->at(2).toDouble() == 0;
    const double desconto = (monofasica ? linha->at(4) : linha->at(3)).toDouble();
    const double custo = linha->at(0).toDouble() * (1 - desconto / 100);
    return std::round(custo * 100) / 100;
}

}  // namespace RV
