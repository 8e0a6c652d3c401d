#include "modules/customers/uServicosClientes.h"

#include <QStringList>

#include "core/uAplicacao.h"
#include "core/udmConexao.h"
#include "platform/data/DataSetProvider.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"

TValoresSQL& TValoresSQL::Texto(const QString& nome, const QString& valor) {
    Params.CreateParam(ftString, nome).SetAsString(valor);
    return *this;
}

TValoresSQL& TValoresSQL::Inteiro(const QString& nome, qint64 valor) {
    Params.CreateParam(ftLargeint, nome).SetAsInteger(valor);
    return *this;
}

TValoresSQL& TValoresSQL::Numero(const QString& nome, double valor) {
    Params.CreateParam(ftFloat, nome).SetAsFloat(valor);
    return *this;
}

TValoresSQL& TValoresSQL::Data(const QString& nome, TDateTime valor) {
    Params.CreateParam(ftDateTime, nome).SetAsDateTime(valor);
    return *this;
}

TValoresSQL& TValoresSQL::Nulo(const QString& nome, TFieldType tipo) {
    Params.CreateParam(tipo, nome);
    return *this;
}

TValoresSQL& TValoresSQL::InteiroDoTexto(const QString& nome, const QString& texto) {
    bool ok = false;
    const qint64 valor = texto.trimmed().toLongLong(&ok);
    return ok ? Inteiro(nome, valor) : Nulo(nome, ftLargeint);
}

std::unique_ptr<TClientDataSet> ConsultaDataSet(const QString& sql, const TParams& params) {
    TSQLDataSet consulta;
    consulta.SetSQLConnection(dmConexao->SQLConnection);
    consulta.SetCommandText(sql);
    TDataSetProvider provedor;
    provedor.SetDataSet(&consulta);
    auto linhas = std::make_unique<TClientDataSet>();
    linhas->SetData(provedor.GetRecords(params, QString()));
    return linhas;
}

QVariant PrimeiroValorSQL(const QString& sql, const TParams& params) {
    auto cursor = dmConexao->SQLConnection->OpenCursor(sql, &params);
    if (!cursor->Next()) {
        return {};
    }
    const QVariant valor = cursor->Value(0);
    // A null value of a row that exists still says that the row is there.
    return valor.isNull() ? QVariant(QString()) : valor;
}

int ExecutaSQL(const QString& sql, const TParams& params) {
    return dmConexao->SQLConnection->Execute(sql, &params);
}

void InsereLinha(const QString& tabela, const TValoresSQL& valores) {
    QStringList colunas;
    QStringList marcas;
    for (int i = 0; i < valores.Params.Count(); ++i) {
        colunas.append(valores.Params[i].Name);
        marcas.append(QLatin1Char(':') + valores.Params[i].Name);
    }
    ExecutaSQL(QStringLiteral("insert into ") + tabela + QStringLiteral(" (") +
                   colunas.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                   marcas.join(QStringLiteral(", ")) + QLatin1Char(')'),
               valores.Params);
}

QString ParametroRevenda(const QString& coluna, const QString& tabela) {
    // Column and table are the program's own names, never typed text.
    return PrimeiroValorSQL(QStringLiteral("select ") + coluna + QStringLiteral(" from ") + tabela +
                                QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                            TValoresSQL()
                                .Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
                                .Inteiro(QStringLiteral("REVENDA"), Aplicacao->Revenda)
                                .Params)
        .toString();
}

QString Procura_Telefones(const QString& ddd, const QString& telefone, const QString& dddcelular,
                          const QString& celular, int CodCli) {
    const auto procura = [CodCli](const QString& dddNumero, const QString& numero) {
        bool ok = false;
        const qint64 valor = numero.trimmed().toLongLong(&ok);
        if (!ok || valor == 0) {
            return QString();
        }
        TValoresSQL valores;
        valores.Inteiro(QStringLiteral("NUMERO"), valor).Inteiro(QStringLiteral("CLIENTE"), CodCli);
        QString sql = QStringLiteral(
            "select NOME from FAT_CLIENTE where CLIENTE <> :CLIENTE and (TELEFONE = :NUMERO or CELULAR = "
            ":NUMERO)");
        bool dddOk = false;
        const qint64 codigoArea = dddNumero.trimmed().toLongLong(&dddOk);
        if (dddOk) {
            valores.Inteiro(QStringLiteral("DDD"), codigoArea);
            sql = QStringLiteral(
                "select NOME from FAT_CLIENTE where CLIENTE <> :CLIENTE and ((DDD_TELEFONE = :DDD and "
                "TELEFONE = :NUMERO) or (DDD_CELULAR = :DDD and CELULAR = :NUMERO))");
        }
        return PrimeiroValorSQL(sql + QStringLiteral(" order by CLIENTE"), valores.Params).toString();
    };
    const QString nome = procura(ddd, telefone);
    return nome.isEmpty() ? procura(dddcelular, celular) : nome;
}

QString Procura_Email(const QString& email_casa, const QString& email_trabalho, int CodCli) {
    for (const QString& email : {email_casa.trimmed(), email_trabalho.trimmed()}) {
        if (email.isEmpty()) {
            continue;
        }
        const QString nome =
            PrimeiroValorSQL(QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE <> :CLIENTE and "
                                            "(lower(E_MAIL_CASA) = lower(:EMAIL) or lower(E_MAIL_TRABALHO) = "
                                            "lower(:EMAIL)) order by CLIENTE"),
                             TValoresSQL()
                                 .Inteiro(QStringLiteral("CLIENTE"), CodCli)
                                 .Texto(QStringLiteral("EMAIL"), email)
                                 .Params)
                .toString();
        if (!nome.isEmpty()) {
            return nome;
        }
    }
    return {};
}

namespace {

// The range of a state: first and last code, both 0 when the state has none.
std::pair<qint64, qint64> FaixaCEP(const QString& estado) {
    const TValoresSQL uf = TValoresSQL().Texto(QStringLiteral("UF"), estado);
    auto cursor = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral("select CEP_INICIAL, CEP_FINAL from GER_ESTADO where UF = :UF"), &uf.Params);
    if (!cursor->Next() || cursor->Value(0).isNull() || cursor->Value(1).isNull()) {
        return {0, 0};
    }
    return {cursor->Value(0).toLongLong(), cursor->Value(1).toLongLong()};
}

}  // namespace

bool ChecaCEP(qint64 pfCep, const QString& pfEstado) {
    const auto [inicial, final] = FaixaCEP(pfEstado);
    if (inicial == 0 && final == 0) {
        return true;
    }
    return pfCep >= inicial && pfCep <= final;
}

QString FaixaCEPValidos(const QString& pfEstado) {
    const auto [inicial, final] = FaixaCEP(pfEstado);
    return QString::number(inicial).rightJustified(8, QLatin1Char('0')) + QStringLiteral(" a ") +
           QString::number(final).rightJustified(8, QLatin1Char('0'));
}

bool UsaSMS(int iPfEmpresa, int iPfRevenda) {
    return PrimeiroValorSQL(QStringLiteral("select ENVIAR_MENSAGEM_SMS from CAC_PARAMETRO where EMPRESA = "
                                           ":EMPRESA and REVENDA = :REVENDA"),
                            TValoresSQL()
                                .Inteiro(QStringLiteral("EMPRESA"), iPfEmpresa)
                                .Inteiro(QStringLiteral("REVENDA"), iPfRevenda)
                                .Params)
               .toString() == QLatin1String("S");
}

int VerificaCreditoCliente(int Empresa, int Revenda, int Cliente, TDateTime DataProcessamento,
                           double& dPfTotPrazo, double& dPfTotVencido) {
    const TValoresSQL valores = TValoresSQL()
                                    .Data(QStringLiteral("DATA"), DateOf(DataProcessamento))
                                    .Inteiro(QStringLiteral("EMPRESA"), Empresa)
                                    .Inteiro(QStringLiteral("REVENDA"), Revenda)
                                    .Inteiro(QStringLiteral("CLIENTE"), Cliente);
    auto cursor = dmConexao->SQLConnection->OpenCursor(
        QStringLiteral(
            "select sum(case when DTA_VENCIMENTO >= :DATA then VAL_SALDO else 0 end), "
            "sum(case when DTA_VENCIMENTO < :DATA then VAL_SALDO else 0 end) from FIN_TITULO "
            "where EMPRESA = :EMPRESA and REVENDA = :REVENDA and CLIENTE = :CLIENTE and VAL_SALDO > 0"),
        &valores.Params);
    dPfTotPrazo = 0;
    dPfTotVencido = 0;
    if (cursor->Next()) {
        dPfTotPrazo = cursor->Value(0).toDouble();
        dPfTotVencido = cursor->Value(1).toDouble();
    }
    return 0;
}
