// The check of who owns a customer before a seller attends it.

#include <nlohmann/json.hpp>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/crm/udmCACServer.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"

namespace {

// The session seller's links to the customer in a sales department of the branch.
const QString kDoVendedorEmVendas = QStringLiteral(
    "select count(*) from FAT_CLIENTE_VENDEDOR V, GER_DEPARTAMENTO D where V.CLIENTE = :CLIENTE and V.EMPRESA = "
    ":EMPRESA and V.REVENDA = :REVENDA and V.VENDEDOR = :VENDEDOR and D.EMPRESA = V.EMPRESA and D.REVENDA = "
    "V.REVENDA and D.DEPARTAMENTO = V.DEPARTAMENTO and D.IDENTIFICACAO = 'V'");

}  // namespace

// Returns true when the attendance may go on. The checks run from cheapest answer to last resort:
// the branch does not ask for the warning, the session seller already has the customer, another
// seller has him and the user must confirm, or nobody has him and he is linked to the session
// seller. Only that last path writes to FAT_CLIENTE_VENDEDOR.
bool TdmCACServer::LiberaAtendimentoCliente(int iPfCliente, TJSONCallback* cbPfMensagem) {
    // One parameter set serves the queries below, and each names only the parameters it needs.
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Aplicacao->Empresa);
    chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Aplicacao->Revenda);
    chave.CreateParam(ftLargeint, QStringLiteral("CLIENTE")).SetAsInteger(iPfCliente);
    chave.CreateParam(ftInteger, QStringLiteral("VENDEDOR")).SetAsInteger(Aplicacao->VendedorUsuario);
    TSQLDataSet& parametro = Consulta(
        QStringLiteral("select AVISA_DONO_CONTATO from CAC_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        chave);
    // A branch without a parameter row counts as switched off, like a value other than 'S'.
    const bool avisa = !parametro.IsEmpty() && parametro.Fields(0).AsString() == QLatin1String("S");
    parametro.Close();
    if (!avisa) {
        return true;
    }
    TSQLDataSet& cliente = Consulta(QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE = :CLIENTE"), chave);
    const QString nomeCliente = cliente.IsEmpty() ? QString() : cliente.Fields(0).AsString();
    cliente.Close();
    // The seller's own link is looked for before anyone else's. If a customer is linked to sellers
    // 7 and 9 and seller 7 is logged in, the method ends here without a question.
    TSQLDataSet& proprio = Consulta(kDoVendedorEmVendas, chave);
    const bool doVendedor = proprio.Fields(0).AsInteger() > 0;
    proprio.Close();
    if (doVendedor) {
        return true;
    }
    // The inner joins lead from the link to the seller's user, so a link whose seller has no user
    // row is not found here. Only the first row is read, so one owner is named and notified.
    TSQLDataSet& outro = Consulta(
        QStringLiteral("select U.USUARIO, U.NOME from FAT_CLIENTE_VENDEDOR V, GER_DEPARTAMENTO D, FAT_VENDEDOR F, "
                       "GER_USUARIO U where V.CLIENTE = :CLIENTE and V.EMPRESA = :EMPRESA and V.REVENDA = :REVENDA and "
                       "V.VENDEDOR <> :VENDEDOR and D.EMPRESA = V.EMPRESA and D.REVENDA = V.REVENDA and "
                       "D.DEPARTAMENTO = V.DEPARTAMENTO and D.IDENTIFICACAO = 'V' and F.EMPRESA = V.EMPRESA and "
                       "F.REVENDA = V.REVENDA and F.VENDEDOR = V.VENDEDOR and U.USUARIO = F.USUARIO"),
        chave);
    if (!outro.IsEmpty()) {
        const int usuarioDono = outro.Fields(0).AsInteger();
        const QString nomeDono = outro.Fields(1).AsString();
        outro.Close();
        const QString pergunta =
            QStringLiteral("mtConfirmation#$#Atenção! Este cliente é do vendedor: [%1]. Este cliente não pertence a "
                           "sua carteira de clientes.\r\nContinuar com este Atendimento?")
                .arg(nomeDono);
        // With no callback the answer is a null JSON value, which the test below treats as a
        // refusal.
        const nlohmann::json resposta =
            cbPfMensagem != nullptr ? cbPfMensagem->Execute(nlohmann::json(pergunta.toStdString())) : nlohmann::json();
        // Only a JSON true goes on. A string, a number or null stops the attendance, and the owner
        // is not notified.
        if (!(resposta.is_boolean() && resposta.get<bool>())) {
            return false;
        }
        // The notice is built only after the user has confirmed, and is cut to 2000 characters
        // however long the names are.
        const QString aviso =
            (QStringLiteral("Seu cliente - Código : ") + QString::number(iPfCliente) + QStringLiteral(" Nome : ") +
             nomeCliente + QStringLiteral("\n Está sendo atendido por outro Vendedor:") + Aplicacao->NomeUsuario +
             QStringLiteral("\nUsuário:  ") + QString::number(Aplicacao->Usuario) + QStringLiteral(" - ") +
             Aplicacao->NomeUsuario + QStringLiteral("\nRevenda:  ") + QString::number(Aplicacao->Empresa) +
             QLatin1Char('.') + QString::number(Aplicacao->Revenda) + QStringLiteral(" - ") + Aplicacao->RazaoSocial)
                .left(2000);
        dmGeral->GravaMensagem(Aplicacao->Usuario, usuarioDono, QStringLiteral("Cliente atendido por outro Vendedor"),
                               aviso);
        // The owner's link stays as it is: attending another seller's customer does not give the
        // session seller a link of his own.
        return true;
    }
    outro.Close();
    // The row starts from the key parameters and adds the two columns that the update and the
    // insert both set.
    TParams linha(chave);
    linha.CreateParam(ftInteger, QStringLiteral("DEPARTAMENTO")).SetAsInteger(Aplicacao->DepartamentoUsuario);
    // The link is dated by the processing date without its time, not by the clock.
    linha.CreateParam(ftDate, QStringLiteral("DTA_INCLUSAO")).SetAsDate(DateOf(Aplicacao->DataProcessamento));
    const QString doCliente = QStringLiteral(" where CLIENTE = :CLIENTE and EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                                             "and VENDEDOR = :VENDEDOR");
    // The earlier check counted links in sales departments only, so this seller may still have a
    // link under another department. This count leaves the department out, to find that row and
    // move it instead of inserting a second one for the same seller.
    TSQLDataSet& existente = Consulta(QStringLiteral("select count(*) from FAT_CLIENTE_VENDEDOR") + doCliente, chave);
    const bool existe = existente.Fields(0).AsInteger() > 0;
    existente.Close();
    if (existe) {
        Executa(QStringLiteral("update FAT_CLIENTE_VENDEDOR set DEPARTAMENTO = :DEPARTAMENTO, DTA_INCLUSAO = "
                               ":DTA_INCLUSAO") +
                    doCliente,
                linha);
    } else {
        Executa(QStringLiteral("insert into FAT_CLIENTE_VENDEDOR (CLIENTE, EMPRESA, REVENDA, VENDEDOR, DEPARTAMENTO, "
                               "DTA_INCLUSAO) values (:CLIENTE, :EMPRESA, :REVENDA, :VENDEDOR, :DEPARTAMENTO, "
                               ":DTA_INCLUSAO)"),
                linha);
    }
    return true;
}
