/*
 * Registers an after-sales contact as a CAC_CONTATO row and, when it follows an earlier contact,
 * links that one to it. The type is normalised and checked first; then the number is drawn from
 * the counter and the row written with the area's settings and the user's department. Number, row
 * and link share one transaction, so they stand or fall together. If the caller already has a
 * transaction open the work joins it, and ending it stays with the caller.
 */
#include "siblings/RAVuvev01/uContatoRV.h"

#include "platform/data/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"
#include "siblings/RAVuvev01/uConsultaRV.h"
#include "siblings/RAVuvev01/uCorreioRV.h"
#include "siblings/RAVuvev01/uNumeradorRV.h"

namespace RV {
namespace {

// The area parameters that give the contact's form, type, subtype and traffic origin.
QString TabelaParametros(const QString& tipo) {
    if (tipo == QLatin1String("V")) {
        return QStringLiteral("VEI_PARAMETRO");
    }
    if (tipo == QLatin1String("O")) {
        return QStringLiteral("OFI_PARAMETRO");
    }
    if (tipo == QLatin1String("P")) {
        return QStringLiteral("PEC_PARAMETRO");
    }
    // Empty means no area. TipoConhecido relies on this to reject unknown types, so an area added
    // above is accepted there at once.
    return QString();
}

// The kinds the callers send: the three areas, and "M" for a customer just registered, which
// belongs to no area and so takes no area settings.
bool TipoConhecido(const QString& tipo) {
    return tipo == QLatin1String("M") || !TabelaParametros(tipo).isEmpty();
}

// Expects a type that passed TipoConhecido: the last return serves "P" only because everything
// else was handled or rejected before. A new area needs its own branch here, or it would be
// described as parts. For "O" with TipoServicoOS " 12 " the text is "Pós-venda de oficina - OS
// 12".
QString Descricao(const TContatoPosVenda& c, const QString& tipo) {
    if (tipo == QLatin1String("V")) {
        const QString veiculo = UpperCase(Trim(c.TipoVeiculo));
        if (veiculo == QLatin1String("N")) {
            return QStringLiteral("Pós-venda de veículo novo");
        }
        if (veiculo == QLatin1String("U")) {
            return QStringLiteral("Pós-venda de veículo usado");
        }
        return QStringLiteral("Pós-venda de veículo");
    }
    if (tipo == QLatin1String("O")) {
        const QString os = Trim(c.TipoServicoOS);
        return os.isEmpty() ? QStringLiteral("Pós-venda de oficina")
                            : QStringLiteral("Pós-venda de oficina - OS %1").arg(os);
    }
    if (tipo == QLatin1String("M")) {
        return QStringLiteral("Pós-venda de cadastro de cliente");
    }
    return QStringLiteral("Pós-venda de peças");
}

// Must run inside the transaction opened or joined by GravaContatoPosVenda, since it can still
// throw after the insert.
void Grava(TSQLConnection& conexao, const TAplicacao& aplicacao, const TContatoPosVenda& c,
           const QString& tipo, qint64 numero) {
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(c.Empresa);
    chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(c.Revenda);
    const QString tabela = TabelaParametros(tipo);
    // A table name can't be a bound parameter, so it is joined into the SQL; it comes only from
    // the fixed names in TabelaParametros. Type "M" has no table and skips the query.
    const auto parametros =
        tabela.isEmpty()
            ? std::nullopt
            : PrimeiraLinha(conexao,
                            QStringLiteral("select FORMA_CONTATO, TIPO_CONTATO, SUB_TIPO_CONTATO, "
                                           "ORIGEM_TRAFEGO from ") +
                                tabela + QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                            chave);
    TParams usuario = chave;
    usuario.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(c.Usuario);
    // A user may have several seller rows; the order makes the lowest VENDEDOR the one whose
    // department is taken.
    const auto vendedor = PrimeiraLinha(
        conexao,
        QStringLiteral("select DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = :EMPRESA and REVENDA = "
                       ":REVENDA and USUARIO = :USUARIO order by VENDEDOR"),
        usuario);

    TParams params = usuario;
    params.CreateParam(ftLargeint, QStringLiteral("CONTATO")).SetAsInteger(numero);
    params.CreateParam(ftDateTime, QStringLiteral("DTA_CONTATO"))
        .SetAsDateTime(DataHoraBD(conexao, aplicacao, true, true));
    params.CreateParam(ftString, QStringLiteral("DES_CONTATO")).SetAsString(Descricao(c, tipo));
    // The parameter is created even when there is no department, because the insert names it;
    // without a value it goes in as null. The settings and CHASSI below work the same way.
    TParam& departamento = params.CreateParam(ftInteger, QStringLiteral("DEPARTAMENTO"));
    if (vendedor && !vendedor->at(0).isNull()) {
        departamento.SetAsInteger(vendedor->at(0).toLongLong());
    }
    // Must keep the order of the select above, as the values are fetched by position: i = 2 reads
    // SUB_TIPO_CONTATO.
    const char* colunas[] = {"FORMA_CONTATO", "TIPO_CONTATO", "SUB_TIPO_CONTATO", "ORIGEM_TRAFEGO"};
    for (int i = 0; i < 4; ++i) {
        TParam& valor = params.CreateParam(ftInteger, QString::fromLatin1(colunas[i]));
        if (parametros && !parametros->at(i).isNull()) {
            valor.SetAsInteger(parametros->at(i).toLongLong());
        }
    }
    params.CreateParam(ftInteger, QStringLiteral("CLIENTE")).SetAsInteger(c.Cliente);
    params.CreateParam(ftString, QStringLiteral("ORIGEM")).SetAsString(tipo);
    TParam& chassi = params.CreateParam(ftString, QStringLiteral("CHASSI"));
    if (!Trim(c.Chassi).isEmpty()) {
        chassi.SetAsString(Trim(c.Chassi));
    }
    // :USUARIO stands three times, so the user who opens the contact is also its original and its
    // current addressee.
    conexao.Execute(
        QStringLiteral(
            "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, SITUACAO, DES_CONTATO, "
            "ATIVO_PASSIVO, DEPARTAMENTO, TIPO_CONTATO, SUB_TIPO_CONTATO, USUARIO_ABRIU, "
            "USUARIO_ENCAMINHADO_ORIGINAL, USUARIO_ENCAMINHADO, CLIENTE, FORMA_CONTATO, FORMA_CADASTRO, "
            "ORIGEM_TRAFEGO, ORIGEM, CHASSI) values (:EMPRESA, :REVENDA, :CONTATO, :DTA_CONTATO, 'A', "
            ":DES_CONTATO, 'A', :DEPARTAMENTO, :TIPO_CONTATO, :SUB_TIPO_CONTATO, :USUARIO, :USUARIO, "
            ":USUARIO, :CLIENTE, :FORMA_CONTATO, 'A', :ORIGEM_TRAFEGO, :ORIGEM, :CHASSI)"),
        &params);

    // 0 or less means that the survey follows no contact.
    if (c.Contato > 0) {
        TParams origem = chave;
        origem.CreateParam(ftLargeint, QStringLiteral("POSVENDA")).SetAsInteger(numero);
        origem.CreateParam(ftLargeint, QStringLiteral("CONTATO")).SetAsInteger(c.Contato);
        // Execute gives the number of rows changed, so 0 means there is no such contact in this
        // company and branch. The throw makes the new row be undone as well.
        if (conexao.Execute(
                QStringLiteral("update CAC_CONTATO set CONTATO_POSVENDA = :POSVENDA where "
                               "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                &origem) == 0) {
            throw Exception(QStringLiteral("Contato %1 não encontrado na revenda %2.%3.")
                                .arg(c.Contato)
                                .arg(c.Empresa)
                                .arg(c.Revenda));
        }
    }
}

}  // namespace

qint64 GravaContatoPosVenda(TSQLConnection& conexao, const TAplicacao& aplicacao, const TContatoPosVenda& c) {
    const QString tipo = UpperCase(Trim(c.Tipo));
    // Checked before a transaction is opened or a number drawn, so a wrong type leaves nothing to
    // undo.
    if (!TipoConhecido(tipo)) {
        throw Exception(QStringLiteral("Tipo de pós-venda inválido: %1").arg(c.Tipo));
    }
    // Remembers who opened the transaction; only then may this method commit or roll back.
    const bool propria = !conexao.InTransaction();
    if (propria) {
        conexao.StartTransaction();
    }
    try {
        // Drawn inside the transaction, so that a rollback returns the number to the counter.
        const qint64 numero = ProximoNumero(conexao, c.Empresa, c.Revenda, QStringLiteral("CAC_CONTATO"),
                                            QStringLiteral("CONTATO"), 1);
        Grava(conexao, aplicacao, c, tipo, numero);
        if (propria) {
            conexao.Commit();
        }
        return numero;
    } catch (...) {
        if (propria) {
            conexao.Rollback();
        }
        // Passes the original error on; in a joined transaction this is what tells the caller to
        // roll back.
        throw;
    }
}

}  // namespace RV
