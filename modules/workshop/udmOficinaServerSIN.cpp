// A workshop order copied into the tables the automaker's service-order system is fed from: the
// vehicle and the customer are kept up to date, every run adds one record per request type with
// its parts, services and complete kits. Every value reaches SQL bound.

#include <QVariant>
#include <vector>

#include "core/context/uAplicacao.h"
#include "modules/workshop/udmOficinaServer.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"

namespace {

// Starts with a space because it is appended directly after a text ending in "where". The columns
// carry no table alias, so it suits a query over a single table.
const QString kContato = QStringLiteral(" EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO");

// The lines of the contact's requests of the exported types.
const QString kPecasSolicitadas = QStringLiteral(
    " from OFI_PECA_SOLICITADA PS join OFI_SOLICITACAO S on S.EMPRESA = PS.EMPRESA and S.REVENDA = PS.REVENDA "
    "and S.CONTATO = PS.CONTATO and S.NRO_SOLICITACAO = PS.NRO_SOLICITACAO join OFI_PECA_OS PO on PO.EMPRESA = "
    "PS.EMPRESA and PO.REVENDA = PS.REVENDA and PO.CONTATO = PS.CONTATO and PO.NRO_SOLICITACAO = "
    "PS.NRO_SOLICITACAO and PO.NRO_LANCAMENTO_SOL = PS.NRO_LANCAMENTO left join PEC_ITEM_ESTOQUE I on "
    "I.EMPRESA = PO.EMPRESA and I.ITEM_ESTOQUE = PO.ITEM_ESTOQUE where PS.EMPRESA = :EMPRESA and PS.REVENDA = "
    ":REVENDA and PS.CONTATO = :CONTATO and S.TIPO_SERVICO_OS in (:TIPO1, :TIPO2)");
// Same shape as the parts text above: it opens with " from" and ends inside the where clause, so a
// caller puts a select list in front and may append further " and ..." conditions or an order by.
// The inner join drops requested services that have no order line; the left join keeps lines whose
// service has no OFI_SERVICO row, with null SV columns.
const QString kServicosSolicitados = QStringLiteral(
    " from OFI_SERVICO_SOLICITADO SS join OFI_SOLICITACAO S on S.EMPRESA = SS.EMPRESA and S.REVENDA = "
    "SS.REVENDA and S.CONTATO = SS.CONTATO and S.NRO_SOLICITACAO = SS.NRO_SOLICITACAO join OFI_SERVICO_OS SO "
    "on SO.EMPRESA = SS.EMPRESA and SO.REVENDA = SS.REVENDA and SO.CONTATO = SS.CONTATO and SO.NRO_SOLICITACAO "
    "= SS.NRO_SOLICITACAO and SO.NRO_LANCAMENTO = SS.NRO_LANCAMENTO left join OFI_SERVICO SV on SV.EMPRESA = "
    "SO.EMPRESA and SV.SERVICO = SO.SERVICO where SS.EMPRESA = :EMPRESA and SS.REVENDA = :REVENDA and "
    "SS.CONTATO = :CONTATO and S.TIPO_SERVICO_OS in (:TIPO1, :TIPO2)");

// The parameter type follows the variant's runtime type: both integer widths bind as ftLargeint,
// doubles as ftFloat. Anything else, an invalid QVariant included, falls through to ftString, so a
// null passed here is a text null. A date held in a variant would also be bound as text, which is
// why dates go through PoeData.
void Poe(TParams& p, const char* nome, const QVariant& valor) {
    TFieldType tipo = ftString;
    switch (valor.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            tipo = ftLargeint;
            break;
        case QMetaType::Double:
            tipo = ftFloat;
            break;
        default:
            break;
    }
    p.CreateParam(tipo, QString::fromLatin1(nome)).Value = valor;
}

// A field's value with its own kind; an empty text is null.
void Poe(TParams& p, const char* nome, const TField& campo) {
    // The parameter keeps the field's DataType even when the value is dropped. Text made of spaces
    // counts as empty too; other text is bound untrimmed.
    QVariant valor = campo.Value();
    if (campo.DataType() == ftString && campo.AsString().trimmed().isEmpty()) {
        valor = QVariant();
    }
    p.CreateParam(campo.DataType(), QString::fromLatin1(nome)).Value = valor;
}

// Blank or spaces-only text becomes null, so a later "=" comparison on it matches no row. Other
// text is stored as given, without trimming.
void PoeTexto(TParams& p, const char* nome, const QString& texto) {
    Poe(p, nome, texto.trimmed().isEmpty() ? QVariant() : QVariant(texto));
}

// Sets ftDateTime explicitly, because Poe has no case for dates and would type them as text.
void PoeData(TParams& p, const char* nome, TDateTime data) {
    p.CreateParam(ftDateTime, QString::fromLatin1(nome)).SetAsDateTime(data);
}

// A unit value less its discount per unit.
double ValorLiquido(const TField& unitario, const TField& desconto, const TField& quantidade) {
    // The discount covers the whole line, so it is spread over the quantity: unit 100, discount
    // 30, quantity 3 gives 100 - 10 = 90. A zero or negative quantity leaves the unit value
    // untouched and avoids the division.
    const double qtd = quantidade.AsFloat();
    return unitario.AsFloat() - (qtd > 0 ? desconto.AsFloat() / qtd : 0.0);
}

// Request types E and R are both exported as C; other types pass unchanged. TiposExportados goes
// the other way, so the two must be changed together.
QString TipoOSSIN(const QString& tipo) {
    return tipo == QLatin1String("E") || tipo == QLatin1String("R") ? QStringLiteral("C") : tipo;
}

// The request types whose lines go with a record of the given order type.
QStringList TiposExportados(const QString& tipoOS) {
    // Two entries are returned in either case because the shared SQL has exactly :TIPO1 and
    // :TIPO2. A single type is repeated, which does not change the result of the "in" test.
    return tipoOS == QLatin1String("C") ? QStringList{QStringLiteral("E"), QStringLiteral("R")}
                                        : QStringList{tipoOS, tipoOS};
}

// One line of the export, held in memory between the read and the writes. The anterior flag marks
// a type the request had before it was changed. status is A, F or C from the request's own
// situation; the last three fields come from the newest invoice of that type and keep their
// defaults when there is none.
struct TSolicitacaoSIN {
    QString tipo;
    bool anterior = false;
    QString status;
    bool notaCancelada = false;
    QVariant dtaProcessamento;
    QVariant dtaEntradaSaida;
};

}  // namespace

// State of one export run: IntegraSINNissan fills it and passes it by reference to the steps that
// follow, so none of them has to read the order again.
struct TdmOficinaServer::TExportacaoSIN {
    // Base set for the queries on the contact. It is filled once and afterwards copied before
    // anything is added, so extra names never pile up in it.
    TParams contato;  // EMPRESA, REVENDA, CONTATO
    qint64 empresa = 0;
    qint64 revenda = 0;
    qint64 nroOS = 0;
    QString numeroDN;
    qint64 cliente = 0;
    QVariant dtaEmissao;
    QVariant dtaEncerramento;
    QString situacaoOS;
    QString nomeConsultor;
    QString cpfConsultor;
    // -1 means no usable number; values below 1 are written as a null ID_SIN.
    qint64 agendamento = -1;
    QString cpfCnpj;
    // Stays null until a row in ITC_VEICULO is known. A null here ends the run before customer and
    // requests.
    QVariant idVeiculo;
    QString modeloMontadora;
    QString versaoMontadora;

    // Works on a copy, so contato keeps its three names. QStringList::value yields an empty string
    // for a missing index, so a short list does not fail but matches no type.
    TParams Linhas(const QStringList& tipos) const {
        TParams p(contato);
        Poe(p, "TIPO1", tipos.value(0));
        Poe(p, "TIPO2", tipos.value(1));
        return p;
    }
};

// Runs in a fixed order: branch parameter, order, vehicle, customer, requests. The key must hold
// EMPRESA, REVENDA and NRO_OS. It returns without an error when the branch has no NIS_PARAMETRO
// row, when the order is not found, or when no vehicle id results, so the caller gets no sign that
// nothing was exported.
void TdmOficinaServer::IntegraSINNissan(const TParams& chave) {
    TExportacaoSIN x;
    x.empresa = chave.ParamByName(QStringLiteral("EMPRESA")).AsInteger();
    x.revenda = chave.ParamByName(QStringLiteral("REVENDA")).AsInteger();
    x.nroOS = chave.ParamByName(QStringLiteral("NRO_OS")).AsInteger();
    TSQLDataSet& parametro =
        Abre(*sdsAux2, QStringLiteral("select NUMERO_DN from NIS_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
             chave);
    if (parametro.IsEmpty()) {
        parametro.Close();
        return;
    }
    // The prefix is joined as text: a NUMERO_DN of 1234 becomes 0761234. The same value later
    // helps to find the new ITC_SIN record again.
    x.numeroDN = QStringLiteral("076") + parametro.Fields(0).AsString();
    parametro.Close();

    // Opened on sdsAux2 like the query before it and those after it, so each result is copied into
    // x or a local and closed before the next one opens. The left joins keep orders without an
    // attendance, a seller or a personal or company record. The attendance's chassis wins over the
    // order's. Fields are read by position, so a change to the select list must be carried into
    // the indexes below.
    TSQLDataSet& ordem = Abre(
        *sdsAux2,
        QStringLiteral("select O.CONTATO, C.CLIENTE, O.DTA_EMISSAO, V.NOME, V.CPF, A.AGENDAMENTO_FABRICA, PF.CPF, "
                       "PJ.CGC, O.DTA_ENCERRAMENTO, coalesce(A.CHASSI, O.CHASSI), O.SITUACAO_OS from OFI_ORDEM_SERVICO O "
                       "join CAC_CONTATO C on C.EMPRESA = O.EMPRESA and C.REVENDA = O.REVENDA and C.CONTATO = "
                       "O.CONTATO left join OFI_ATENDIMENTO A on A.EMPRESA = O.EMPRESA and A.REVENDA = O.REVENDA and "
                       "A.CONTATO = O.CONTATO left join FAT_VENDEDOR V on V.EMPRESA = A.EMPRESA and V.REVENDA = "
                       "A.REVENDA and V.VENDEDOR = A.VENDEDOR left join FAT_PESSOA_FISICA PF on PF.CLIENTE = C.CLIENTE "
                       "left join FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = C.CLIENTE where O.EMPRESA = :EMPRESA and "
                       "O.REVENDA = :REVENDA and O.NRO_OS = :NRO_OS"),
        chave);
    if (ordem.IsEmpty()) {
        ordem.Close();
        return;
    }
    const qint64 contato = ordem.Fields(0).AsInteger();
    x.cliente = ordem.Fields(1).AsInteger();
    x.dtaEmissao = ordem.Fields(2).Value();
    x.nomeConsultor = ordem.Fields(3).AsString();
    x.cpfConsultor = ordem.Fields(4).AsString();
    bool numero = false;
    // A blank or non-numeric text makes toLongLong return 0 and clear the flag; the value is then
    // set to -1, the mark for "none".
    x.agendamento = ordem.Fields(5).AsString().trimmed().toLongLong(&numero);
    if (!numero) {
        x.agendamento = -1;
    }
    // The CPF is taken when it is filled, otherwise the CGC. With neither the text is empty and is
    // bound as null later.
    x.cpfCnpj = !ordem.Fields(6).AsString().trimmed().isEmpty() ? ordem.Fields(6).AsString().trimmed()
                                                                 : ordem.Fields(7).AsString().trimmed();
    x.dtaEncerramento = ordem.Fields(8).Value();
    const QString chassi = ordem.Fields(9).AsString();
    x.situacaoOS = ordem.Fields(10).AsString();
    ordem.Close();
    Poe(x.contato, "EMPRESA", x.empresa);
    Poe(x.contato, "REVENDA", x.revenda);
    Poe(x.contato, "CONTATO", contato);

    TParams porChassi(chave);
    Poe(porChassi, "CHASSI", chassi);
    // The record is found by chassis alone, while model and colour are looked up within the
    // company. Because of the left joins an unknown model, brand or colour gives nulls and does
    // not lose the vehicle.
    TSQLDataSet& veiculo = Abre(
        *sdsAux2,
        QStringLiteral("select F.ANO_FABRICACAO, F.ANO_MODELO, CR.DES_COR, M.DES_MODELO, GM.NOME_MARCA, F.PLACA, "
                       "F.KM_ATUAL, M.MODELO_MONTADORA, M.VERSAO_MONTADORA from OFI_FICHA_SEGUIMENTO F left join "
                       "VEI_MODELO M on M.EMPRESA = :EMPRESA and M.MODELO = F.MODELO left join VEI_FAMILIA FA on "
                       "FA.EMPRESA = M.EMPRESA and FA.FAMILIA = M.FAMILIA left join GER_MARCA GM on GM.MARCA = "
                       "FA.MARCA left join VEI_COR CR on CR.EMPRESA = :EMPRESA and CR.COR = F.COR where F.CHASSI = "
                       ":CHASSI"),
        porChassi);
    TParams dadosVeiculo;
    QString anoModelo;
    if (!veiculo.IsEmpty()) {
        const QString fabricacao = veiculo.Fields(0).AsString().trimmed();
        const QString modelo = veiculo.Fields(1).AsString().trimmed();
        // Only four-character years count. 2019 and 2020 give "2019/2020"; a model year alone
        // gives "2020"; a manufacturing year alone gives "2019"; "19" is ignored.
        if (fabricacao.size() == 4) {
            anoModelo = fabricacao;
        }
        if (modelo.size() == 4) {
            anoModelo = anoModelo.isEmpty() ? modelo : anoModelo + QLatin1Char('/') + modelo;
        }
        x.modeloMontadora = veiculo.Fields(7).AsString().trimmed();
        x.versaoMontadora = veiculo.Fields(8).AsString().trimmed();
    }
    // A chassis without a follow-up record still goes on, with its descriptive values null. Each
    // IsEmpty test keeps the code from reading fields of an empty result.
    PoeTexto(dadosVeiculo, "MARCA", veiculo.IsEmpty() ? QString() : veiculo.Fields(4).AsString());
    PoeTexto(dadosVeiculo, "MODELO", veiculo.IsEmpty() ? QString() : veiculo.Fields(3).AsString());
    PoeTexto(dadosVeiculo, "ANOMODELO", anoModelo);
    PoeTexto(dadosVeiculo, "COR", veiculo.IsEmpty() ? QString() : veiculo.Fields(2).AsString().left(15));
    PoeTexto(dadosVeiculo, "CHASSI", chassi);
    PoeTexto(dadosVeiculo, "PLACA", veiculo.IsEmpty() ? QString() : veiculo.Fields(5).AsString());
    Poe(dadosVeiculo, "QUILOMETRAGEM", veiculo.IsEmpty() ? QVariant() : veiculo.Fields(6).Value());
    veiculo.Close();

    // The aggregate returns one row even without a match, so the field can be read without an
    // IsEmpty test: -1 means not registered. When a chassis has several rows, the highest id is
    // used.
    TSQLDataSet& existente =
        Abre(*sdsAux2, QStringLiteral("select coalesce(max(ID_VEICULO), -1) from ITC_VEICULO where CHASSI = :CHASSI"),
             dadosVeiculo);
    const qint64 idVeiculo = existente.Fields(0).AsInteger();
    existente.Close();
    // A known vehicle keeps its id and chassis; the other values are overwritten, with null where
    // the source has nothing, and VALOR is cleared.
    if (idVeiculo > 0) {
        TParams atualiza(dadosVeiculo);
        Poe(atualiza, "ID_VEICULO", idVeiculo);
        Executa(*sdsAux,
                QStringLiteral("update ITC_VEICULO set MARCA = :MARCA, MODELO = :MODELO, ANOMODELO = :ANOMODELO, COR "
                               "= :COR, PLACA = :PLACA, VALOR = null, QUILOMETRAGEM = :QUILOMETRAGEM where ID_VEICULO = "
                               ":ID_VEICULO"),
                atualiza);
        x.idVeiculo = idVeiculo;
    } else {
        try {
            // The id is taken inside the insert itself as the highest plus one. On an empty table
            // max is null, coalesce makes it 0, and the first id is 1.
            Executa(*sdsAux,
                    QStringLiteral("insert into ITC_VEICULO (ID_VEICULO, COD_GRUPO_MONTADORA, MARCA, MODELO, "
                                   "ANOMODELO, COR, CHASSI, PLACA, QUILOMETRAGEM, VALOR) select "
                                   "coalesce(max(ID_VEICULO), 0) + 1, null, :MARCA, :MODELO, :ANOMODELO, :COR, :CHASSI, "
                                   ":PLACA, :QUILOMETRAGEM, null from ITC_VEICULO"),
                    dadosVeiculo);
        } catch (const std::exception&) {
            // A vehicle that cannot be written ends the export below, without the vehicle.
        }
        // The insert hands back no id, so it is looked up by chassis. If the insert failed, max
        // over no rows is null and the run ends below. A blank chassis ends the same way: it is
        // bound as null, and "= null" matches nothing.
        TSQLDataSet& novo = Abre(
            *sdsAux2, QStringLiteral("select max(ID_VEICULO) from ITC_VEICULO where CHASSI = :CHASSI"), dadosVeiculo);
        x.idVeiculo = novo.Fields(0).IsNull() ? QVariant() : QVariant(novo.Fields(0).AsInteger());
        novo.Close();
    }
    if (x.idVeiculo.isNull()) {
        return;
    }
    // The customer goes first: an exception raised there is not caught here, so no request records
    // are written after it. A customer missing from FAT_CLIENTE is different, since that step just
    // returns and the requests still go out.
    IntegraClienteSIN(x);
    IntegraSolicitacoesSIN(x);
}

// Brings one customer up to date in ITC_CADCLIENTE, by insert or update, and then rebuilds the
// contact rows under the same key. The source row is fully read and closed before the e-mail
// query, because both use sdsAux2.
void TdmOficinaServer::IntegraClienteSIN(TExportacaoSIN& x) {
    TParams porCliente;
    Poe(porCliente, "CLIENTE", x.cliente);
    TSQLDataSet& c = Abre(
        *sdsAux2,
        QStringLiteral("select C.NOME, C.FISJUR, C.TIPOVIA_ENTREGA, C.LOGRADOURO_ENTREGA, C.COMPLEMENTO_ENTREGA, "
                       "C.BAIRRO_ENTREGA, C.CEP_ENTREGA, C.MUNICIPIO_ENTREGA, C.UF_ENTREGA, C.RAMAL, PF.IDENTIDADE, "
                       "PF.SEXO, PF.DTA_NASCIMENTO, PJ.INSCRICAO_ESTADUAL, PJ.DTA_FUNDACAO, C.DTA_CADASTRO, PF.CPF, "
                       "PJ.CGC, C.DDD_TELEFONE, C.TELEFONE, C.DDD_CELULAR, C.CELULAR, C.E_MAIL_TRABALHO, C.E_MAIL_CASA "
                       "from FAT_CLIENTE C left join FAT_PESSOA_FISICA PF on PF.CLIENTE = C.CLIENTE left join "
                       "FAT_PESSOA_JURIDICA PJ on PJ.CLIENTE = C.CLIENTE where C.CLIENTE = :CLIENTE"),
        porCliente);
    if (c.IsEmpty()) {
        c.Close();
        return;
    }
    const QString cpf = c.Fields(16).AsString().trimmed();
    const QString cnpj = c.Fields(17).AsString().trimmed();
    // The CNPJ is the key when it is filled, otherwise the CPF. The same key is used for the
    // customer row and the contact rows.
    const QString chave = !cnpj.isEmpty() ? cnpj : cpf;
    QString tipoPessoa = c.Fields(1).AsString();
    // Type O is settled by the document on file: with a CPF it becomes F, with only a CNPJ it
    // becomes J, and without either it stays O. Other types are kept as they are.
    if (tipoPessoa == QLatin1String("O")) {
        tipoPessoa = !cpf.isEmpty() ? QStringLiteral("F") : !cnpj.isEmpty() ? QStringLiteral("J") : tipoPessoa;
    }
    TParams linha;
    // Without CPF or CNPJ the customer has no key there: the insert refuses it and the export stops.
    PoeTexto(linha, "CPF_CNPJ", chave);
    PoeTexto(linha, "TIPO_PESSOA", tipoPessoa);
    // Name, street and complement are cut to 40, 60 and 15 characters; left() returns shorter text
    // whole.
    PoeTexto(linha, "NOME", c.Fields(0).AsString().left(40));
    PoeTexto(linha, "TIPOVIA", c.Fields(2).AsString());
    PoeTexto(linha, "LOGRADOURO", c.Fields(3).AsString().left(60));
    PoeTexto(linha, "COMPLEMENTO", c.Fields(4).AsString().left(15));
    PoeTexto(linha, "BAIRRO", c.Fields(5).AsString());
    PoeTexto(linha, "CEP", c.Fields(6).AsString());
    PoeTexto(linha, "MUNICIPIO", c.Fields(7).AsString());
    PoeTexto(linha, "UF", c.Fields(8).AsString());
    PoeTexto(linha, "RAMAL", c.Fields(9).AsString());
    PoeTexto(linha, "IDENTIDADE", c.Fields(10).AsString());
    PoeTexto(linha, "SEXO", c.Fields(11).AsString());
    // A missing birth date is bound as null, unlike the two dates further down, which get a zero
    // value.
    if (c.Fields(12).IsNull()) {
        Poe(linha, "DATA_NASCIMENTO", QVariant());
    } else {
        PoeData(linha, "DATA_NASCIMENTO", c.Fields(12).AsDateTime());
    }
    PoeTexto(linha, "INSCRICAO_ESTADUAL", c.Fields(13).AsString());
    // Missing dates go as day zero, as the receiving side has always had them.
    PoeData(linha, "DATA_INICIO_ATIVIDADE", c.Fields(14).IsNull() ? 0.0 : c.Fields(14).AsDateTime());
    PoeData(linha, "DATA_CADASTRO", c.Fields(15).IsNull() ? 0.0 : c.Fields(15).AsDateTime());

    // The index also selects the type letter when the rows are written, so the order here must
    // match that of tipos below.
    QStringList contatos[3];  // phones, mobiles, e-mails
    // Area code and number are both required: "11" and "5550000" give "11-5550000", while one
    // without the other gives an empty string that is skipped on writing. It reads the open row
    // through a reference, so it has to be called before c is closed.
    auto telefone = [&c](int ddd, int numero) {
        const QString d = c.Fields(ddd).AsString().trimmed();
        const QString n = c.Fields(numero).AsString().trimmed();
        return d.isEmpty() || n.isEmpty() ? QString() : d + QLatin1Char('-') + n;
    };
    contatos[0] << telefone(18, 19);
    contatos[1] << telefone(20, 21);
    // Work address first, then home, then the FAT_CLIENTE_EMAIL rows by SEQUENCIA. Nothing
    // compares them, so an address found in two places gets two rows.
    contatos[2] << c.Fields(22).AsString().trimmed() << c.Fields(23).AsString().trimmed();
    c.Close();
    TSQLDataSet& emails =
        Abre(*sdsAux2, QStringLiteral("select E_MAIL from FAT_CLIENTE_EMAIL where CLIENTE = :CLIENTE order by SEQUENCIA"),
             porCliente);
    for (emails.First(); !emails.Eof(); emails.Next()) {
        contatos[2] << emails.Fields(0).AsString().trimmed();
    }
    emails.Close();

    // A count always returns a row. A null key counts 0 as well, which sends a customer without a
    // document to the insert.
    TSQLDataSet& cadastrado =
        Abre(*sdsAux2, QStringLiteral("select count(*) from ITC_CADCLIENTE where CPF_CNPJ = :CPF_CNPJ"), linha);
    const bool novo = cadastrado.Fields(0).AsInteger() == 0;
    cadastrado.Close();
    if (novo) {
        Executa(*sdsAux,
                QStringLiteral("insert into ITC_CADCLIENTE (CPF_CNPJ, TIPO_PESSOA, NOME, TIPOVIA, LOGRADOURO, NUMERO, "
                               "COMPLEMENTO, BAIRRO, CEP, MUNICIPIO, UF, RAMAL, E_MAIL, IDENTIDADE, SEXO, "
                               "DATA_NASCIMENTO, INSCRICAO_ESTADUAL, DATA_INICIO_ATIVIDADE, DATA_CADASTRO, "
                               "STATUS_CADASTRO, SSP, ESTADO_CIVIL) values (:CPF_CNPJ, :TIPO_PESSOA, :NOME, :TIPOVIA, "
                               ":LOGRADOURO, null, :COMPLEMENTO, :BAIRRO, :CEP, :MUNICIPIO, :UF, :RAMAL, null, "
                               ":IDENTIDADE, :SEXO, :DATA_NASCIMENTO, :INSCRICAO_ESTADUAL, :DATA_INICIO_ATIVIDADE, "
                               ":DATA_CADASTRO, 'O', null, null)"),
                linha);
    } else {
        // Differs from the insert in one column: E_MAIL is left as it stands, while the insert
        // starts it as null. NUMERO, SSP and ESTADO_CIVIL are null after either statement.
        Executa(*sdsAux,
                QStringLiteral("update ITC_CADCLIENTE set TIPO_PESSOA = :TIPO_PESSOA, NOME = :NOME, TIPOVIA = "
                               ":TIPOVIA, LOGRADOURO = :LOGRADOURO, NUMERO = null, COMPLEMENTO = :COMPLEMENTO, BAIRRO = "
                               ":BAIRRO, CEP = :CEP, MUNICIPIO = :MUNICIPIO, UF = :UF, RAMAL = :RAMAL, IDENTIDADE = "
                               ":IDENTIDADE, SEXO = :SEXO, DATA_NASCIMENTO = :DATA_NASCIMENTO, INSCRICAO_ESTADUAL = "
                               ":INSCRICAO_ESTADUAL, DATA_INICIO_ATIVIDADE = :DATA_INICIO_ATIVIDADE, DATA_CADASTRO = "
                               ":DATA_CADASTRO, STATUS_CADASTRO = 'O', SSP = null, ESTADO_CIVIL = null where CPF_CNPJ "
                               "= :CPF_CNPJ"),
                linha);
    }

    // Contacts are deleted and written anew, not compared, so a number removed at the source
    // disappears here too and SEQUENCIA can start again at 1.
    TParams porChave;
    PoeTexto(porChave, "CPF_CNPJ", chave);
    Executa(*sdsAux, QStringLiteral("delete from ITC_CONTATO where CPF_CNPJ = :CPF_CNPJ"), porChave);
    const char* tipos[3] = {"F", "C", "E"};
    // One sequence runs through all three kinds and is raised only for values that are written.
    // One phone, no mobile and two e-mails give F 1, E 2, E 3, without gaps.
    int sequencia = 0;
    for (int t = 0; t < 3; ++t) {
        for (const QString& valor : contatos[t]) {
            if (valor.isEmpty()) {
                continue;
            }
            TParams contato(porChave);
            Poe(contato, "SEQUENCIA", ++sequencia);
            Poe(contato, "VALOR", valor);
            Poe(contato, "TIPO", QString::fromLatin1(tipos[t]));
            Executa(*sdsAux,
                    QStringLiteral("insert into ITC_CONTATO (CPF_CNPJ, SEQUENCIA, VALOR, TIPO) values (:CPF_CNPJ, "
                                   ":SEQUENCIA, :VALOR, :TIPO)"),
                    contato);
        }
    }
}

// Works in passes: load the request lines, look up each line's invoice, settle one status for the
// whole order, then write the records with their details. The status depends on all lines, so
// nothing can be written before the first two passes are done.
void TdmOficinaServer::IntegraSolicitacoesSIN(TExportacaoSIN& x) {
    std::vector<TSolicitacaoSIN> linhas;
    // The first half gives each request's current type, marked N. The second adds the earlier
    // type, marked S, of requests whose type was changed, except where the request's current type
    // is itself the earlier type of some request in the contact. A single request changed from
    // type 1 to type 2 thus gives 2/N and 1/S. The rows go into a vector because the part, service
    // and package steps open sdsAux3 themselves.
    TSQLDataSet& s = Abre(
        *sdsAux3,
        QStringLiteral("select S.TIPO_SERVICO_OS, 'N', S.SITUACAO from OFI_SOLICITACAO S where S.EMPRESA = :EMPRESA and "
                       "S.REVENDA = :REVENDA and S.CONTATO = :CONTATO union all select S.TIPO_SERVICO_OS_ANTERIOR, "
                       "'S', S.SITUACAO from OFI_SOLICITACAO S where S.EMPRESA = :EMPRESA and S.REVENDA = :REVENDA and "
                       "S.CONTATO = :CONTATO and coalesce(S.TIPO_SERVICO_OS_ANTERIOR, '') <> '' and not exists (select "
                       "1 from OFI_SOLICITACAO X where X.EMPRESA = S.EMPRESA and X.REVENDA = S.REVENDA and X.CONTATO = "
                       "S.CONTATO and X.TIPO_SERVICO_OS_ANTERIOR = S.TIPO_SERVICO_OS)"),
        x.contato);
    for (s.First(); !s.Eof(); s.Next()) {
        TSolicitacaoSIN linha;
        linha.tipo = s.Fields(0).AsString();
        linha.anterior = s.Fields(1).AsString() == QLatin1String("S");
        const int situacao = s.Fields(2).AsInteger();
        linha.status = situacao == 8 ? QStringLiteral("C") : situacao == 9 ? QStringLiteral("F") : QStringLiteral("A");
        linhas.push_back(linha);
    }
    s.Close();
    for (TSolicitacaoSIN& linha : linhas) {
        TParams porTipo(x.contato);
        Poe(porTipo, "TIPO_OS", linha.tipo);
        // Sorted by processing date descending, and only the first row is read, so the latest
        // invoice of the type decides. The lookup uses the request's own type, E or R, not the
        // exported C.
        TSQLDataSet& nota = Abre(*sdsAux2,
                                 QStringLiteral("select STATUS, DTA_PROCESSAMENTO, DTA_ENTRADA_SAIDA from "
                                                "FAT_MOVIMENTO_CAPA where") +
                                     kContato + QStringLiteral(" and TIPO_OS = :TIPO_OS order by DTA_PROCESSAMENTO desc"),
                                 porTipo);
        if (!nota.IsEmpty()) {
            linha.notaCancelada = nota.Fields(0).AsString() == QLatin1String("C");
            linha.dtaProcessamento = nota.Fields(1).Value();
            linha.dtaEntradaSaida = nota.Fields(2).Value();
        }
        nota.Close();
    }

    // These are the order's codes: 9 gives F and 7 gives C, while a request's C comes from 8
    // above. Text that is not a number becomes 0 and so gives A.
    const int situacaoOS = x.situacaoOS.toInt();
    QString status = situacaoOS == 9 ? QStringLiteral("F") : situacaoOS == 7 ? QStringLiteral("C") : QStringLiteral("A");
    QVariant fechamento = x.dtaEncerramento;
    // An order still open is reported as F when the latest invoice of a current request type was
    // cancelled and no other current type stands in the way. Another type does so if it is open or
    // has an invoice processed later. With E cancelled on day 10 and R finished with an invoice of
    // day 8, the order becomes F; with R's invoice on day 12 it stays A.
    if (status == QLatin1String("A")) {
        for (const TSolicitacaoSIN& cancelada : linhas) {
            if (cancelada.anterior || !cancelada.notaCancelada) {
                continue;
            }
            const double quando = VariantAsDateTime(cancelada.dtaProcessamento);
            bool outraAberta = false;
            for (const TSolicitacaoSIN& outra : linhas) {
                // Lines of the cancelled line's own type are not weighed, so its own open status
                // does not block the closing. Lines of earlier types are left out on both sides.
                if (outra.anterior || outra.tipo == cancelada.tipo) {
                    continue;
                }
                outraAberta = outraAberta || outra.status == QLatin1String("A") ||
                              (!outra.dtaProcessamento.isNull() && VariantAsDateTime(outra.dtaProcessamento) > quando);
            }
            if (!outraAberta) {
                // The closing date then comes from the cancelled invoice's DTA_ENTRADA_SAIDA, not
                // from the order. The first line that qualifies decides.
                status = QStringLiteral("F");
                fechamento = cancelada.dtaEntradaSaida;
                break;
            }
        }
    }

    // Each collected line gets a record of its own, earlier types included, and all of them carry
    // the same order status and closing date.
    for (const TSolicitacaoSIN& linha : linhas) {
        const QString tipoOS = TipoOSSIN(linha.tipo);
        TParams sin;
        Poe(sin, "NUMERO_DN", x.numeroDN);
        Poe(sin, "ID_SIN", x.agendamento < 1 ? QVariant() : QVariant(x.agendamento));
        PoeData(sin, "DATA", Aplicacao->DataProcessamento);
        PoeTexto(sin, "CPF_CNPJ", x.cpfCnpj);
        PoeTexto(sin, "CPF_CONSULTOR", x.cpfConsultor);
        PoeTexto(sin, "NOME_CONSULTOR", x.nomeConsultor);
        Poe(sin, "ID_VEICULO", x.idVeiculo);
        if (x.dtaEmissao.isNull()) {
            Poe(sin, "DTA_CRIACAO", QVariant());
        } else {
            PoeData(sin, "DTA_CRIACAO", VariantAsDateTime(x.dtaEmissao));
        }
        Poe(sin, "NRO_OS", x.nroOS);
        PoeTexto(sin, "TIPO_OS", tipoOS);
        Poe(sin, "STATUS_OS", status);
        // A closing date goes out only with status F. A cancelled order gets null even when
        // DTA_ENCERRAMENTO is filled, and so does an F without a known date.
        if (status == QLatin1String("F") && !fechamento.isNull()) {
            PoeData(sin, "DTA_FECHAMENTO", VariantAsDateTime(fechamento));
        } else {
            Poe(sin, "DTA_FECHAMENTO", QVariant());
        }
        Executa(*sdsAux,
                QStringLiteral("insert into ITC_SIN (ID, NUMERO_DN, TIPO, ID_SIN, STATUS, DATA, CPF_CNPJ, CPF_CONSULTOR, "
                               "NOME_CONSULTOR, ID_VEICULO, DTA_CRIACAO, DTA_ATUALIZACAO_DMS, ID_SISDIA, NRO_OS, TIPO_OS, "
                               "TIPO_SERVICO_ANTERIOR, STATUS_OS, DTA_FECHAMENTO) select coalesce(max(ID), 0) + 1, "
                               ":NUMERO_DN, 'O', :ID_SIN, 'A', :DATA, :CPF_CNPJ, :CPF_CONSULTOR, :NOME_CONSULTOR, "
                               ":ID_VEICULO, :DTA_CRIACAO, null, null, :NRO_OS, :TIPO_OS, null, :STATUS_OS, "
                               ":DTA_FECHAMENTO from ITC_SIN"),
                sin);
        // Earlier runs leave their records in place, so one order can have many; the highest ID is
        // the one just inserted. It must be read before the next line is inserted, because parts,
        // services and packages are attached to it.
        TSQLDataSet& novo = Abre(
            *sdsAux2, QStringLiteral("select max(ID) from ITC_SIN where NRO_OS = :NRO_OS and NUMERO_DN = :NUMERO_DN"),
            sin);
        const qint64 id = novo.Fields(0).AsInteger();
        novo.Close();
        // Details go only with a current type whose request is not cancelled. The test uses the
        // request's status, not the order's; other records are written without lines.
        if (!linha.anterior && linha.status != QLatin1String("C")) {
            const QStringList tipos = TiposExportados(tipoOS);
            IntegraPecasSIN(x, tipos, id);
            IntegraServicosSIN(x, tipos, id);
            IntegraPacotesSIN(x, tipos, id);
        }
    }
}

// Copies the parts of the given types to the record id, one row each. The open result sits on
// sdsAux3 and the inserts go through sdsAux, so writing does not disturb the loop.
void TdmOficinaServer::IntegraPecasSIN(TExportacaoSIN& x, const QStringList& tipos, qint64 id) {
    TSQLDataSet& p = Abre(*sdsAux3,
                          QStringLiteral("select I.PECA_FABRICA, I.ITEM_ESTOQUE_PUB, I.DES_ITEM_ESTOQUE, PO.QUANTIDADE, "
                                         "PO.VAL_UNITARIO, PO.VAL_DESCONTO, PO.ITEM_ESTOQUE, PS.KIT") +
                              kPecasSolicitadas + QStringLiteral(" order by PS.NRO_SOLICITACAO, PS.NRO_LANCAMENTO"),
                          x.Linhas(tipos));
    for (p.First(); !p.Eof(); p.Next()) {
        TParams linha;
        Poe(linha, "ID", id);
        Poe(linha, "PECA_SIN", p.Fields(0));
        Poe(linha, "PARTNUMBER", p.Fields(1));
        Poe(linha, "DESCRICAO", p.Fields(2));
        Poe(linha, "QUANTIDADE", p.Fields(3).AsFloat());
        Poe(linha, "VAL_PECA", ValorLiquido(p.Fields(4), p.Fields(5), p.Fields(3)));
        Poe(linha, "PECA_DMS", p.Fields(6).AsString());
        Poe(linha, "COD_PACOTE_DMS", p.Fields(7));
        // ID_PECA runs on across the whole table. COD_PACOTE_SIN is taken from rows already in
        // ITC_PECAS with the same PECA_SIN, the highest one, or -1 when there is none; a null
        // PECA_SIN matches nothing and also gives -1.
        Executa(*sdsAux,
                QStringLiteral("insert into ITC_PECAS (ID_PECA, PECA_SIN, PARTNUMBER, DESCRICAO, QUANTIDADE, VAL_PECA, "
                               "PECA_DMS, ID, COD_PACOTE_DMS, COD_PACOTE_SIN) select (select coalesce(max(ID_PECA), 0) + "
                               "1 from ITC_PECAS), :PECA_SIN, :PARTNUMBER, :DESCRICAO, :QUANTIDADE, :VAL_PECA, "
                               ":PECA_DMS, :ID, :COD_PACOTE_DMS, (select coalesce(max(COD_PACOTE_SIN), -1) from "
                               "ITC_PECAS where PECA_SIN = :PECA_SIN)"),
                linha);
    }
    p.Close();
}

// Works like the parts step, but numbers its rows from 1 within each record, where parts take a
// number unique in the table.
void TdmOficinaServer::IntegraServicosSIN(TExportacaoSIN& x, const QStringList& tipos, qint64 id) {
    TSQLDataSet& s = Abre(*sdsAux3,
                          QStringLiteral("select SS.SERVICO_FABRICA, coalesce(SV.SERVICO_FABRICA, 'REPARO_GERAL'), "
                                         "SV.DES_SERVICO, SO.QUANTIDADE, SO.VAL_SERVICO, SO.VAL_DESCONTO, SO.SERVICO, "
                                         "SS.KIT") +
                              kServicosSolicitados + QStringLiteral(" order by SS.NRO_SOLICITACAO, SS.NRO_LANCAMENTO"),
                          x.Linhas(tipos));
    int contador = 0;
    for (s.First(); !s.Eof(); s.Next()) {
        TParams linha;
        Poe(linha, "ID", id);
        Poe(linha, "CONTADOR", ++contador);
        Poe(linha, "SERVICO_SIN", s.Fields(0));
        // The coalesce in the query covers a missing factory code; this test covers one that is
        // present but blank. Both end as REPARO_GERAL.
        Poe(linha, "TIPO_SERVICO", s.Fields(1).AsString().trimmed().isEmpty() ? QStringLiteral("REPARO_GERAL")
                                                                             : s.Fields(1).AsString());
        Poe(linha, "DESCRICAO", s.Fields(2));
        Poe(linha, "TEMPO", s.Fields(3).AsFloat());
        // Field 3 serves twice: it is sent as TEMPO and is also the quantity the line's discount
        // is divided by.
        Poe(linha, "VAL_SERVICO", ValorLiquido(s.Fields(4), s.Fields(5), s.Fields(3)));
        Poe(linha, "CODIGO_DMS", s.Fields(6));
        Poe(linha, "COD_PACOTE_DMS", s.Fields(7));
        Executa(*sdsAux,
                QStringLiteral("insert into ITC_SERVICOS (ID, CONTADOR, SERVICO_SIN, TIPO_SERVICO, DESCRICAO, TEMPO, "
                               "VAL_SERVICO, CODIGO_DMS, COD_PACOTE_SIN, COD_PACOTE_DMS) values (:ID, :CONTADOR, "
                               ":SERVICO_SIN, :TIPO_SERVICO, :DESCRICAO, :TEMPO, :VAL_SERVICO, :CODIGO_DMS, (select "
                               "coalesce(max(COD_PACOTE_SIN), -1) from ITC_SERVICOS where SERVICO_SIN = :SERVICO_SIN), "
                               ":COD_PACOTE_DMS)"),
                linha);
    }
    s.Close();
}

// Writes a package with its items for each kit whose defined services and parts are all on the
// order. Four datasets are in use at once or in turn: the kit rows stay open on sdsAux3, the
// checks run on sdsAux4, the price uses sdsAux2 and the inserts sdsAux. Moving a query to another
// dataset could close the loop's own result.
void TdmOficinaServer::IntegraPacotesSIN(TExportacaoSIN& x, const QStringList& tipos, qint64 id) {
    const TParams linhas = x.Linhas(tipos);
    // Parts are summed per item, so lines of 1 and 3 of the same item become one item with
    // quantity 4; service lines stay separate. The sort by kit is what the group change below
    // relies on, and within a kit parts (P) come before services (S).
    TSQLDataSet& k = Abre(
        *sdsAux3,
        QStringLiteral("select SS.KIT, 'S', SO.SERVICO, SV.MAODEOBRA, SO.QUANTIDADE") + kServicosSolicitados +
            QStringLiteral(" and SS.KIT is not null union all select PS.KIT, 'P', PO.ITEM_ESTOQUE, I.ITEM_ESTOQUE_PUB, "
                           "sum(PO.QUANTIDADE)") +
            kPecasSolicitadas +
            QStringLiteral(" and PS.KIT is not null group by PS.KIT, PO.ITEM_ESTOQUE, I.ITEM_ESTOQUE_PUB order by 1, 2"),
        linhas);
    qint64 kitAtual = -1;
    bool completo = false;
    int contadorPacote = 0;
    int contadorItem = 0;
    for (k.First(); !k.Eof(); k.Next()) {
        const qint64 kit = k.Fields(0).AsInteger();
        if (kit != kitAtual) {
            kitAtual = kit;
            TParams porKit(linhas);
            Poe(porKit, "KIT", kit);
            // Counts the kit's defined services and parts that have no matching line. Two services
            // and three parts with one part absent give 0 + 1 = 1, so the kit is incomplete. Only
            // presence is tested: quantities are not compared, and the matching line need not
            // carry this kit's number. A kit with no defined contents counts 0 and passes as
            // complete.
            TSQLDataSet& faltam = Abre(
                *sdsAux4,
                QStringLiteral("select (select count(*) from PEC_KIT_SERVICO K where K.EMPRESA = :EMPRESA and K.KIT = "
                               ":KIT and not exists (select 1") +
                    kServicosSolicitados +
                    QStringLiteral(" and SS.SERVICO = K.SERVICO)) + (select count(*) from PEC_PECAS_KIT K where "
                                   "K.EMPRESA = :EMPRESA and K.KIT = :KIT and not exists (select 1") +
                    kPecasSolicitadas + QStringLiteral(" and PO.ITEM_ESTOQUE = K.ITEM_ESTOQUE))"),
                porKit);
            completo = faltam.Fields(0).AsInteger() == 0;
            faltam.Close();
            // Leaves before the package number is raised, so numbers have no gaps: with kits 10
            // and 30 complete and 20 not, they get 1 and 2. The flag stays false for the kit's
            // remaining rows, which are skipped further down.
            if (!completo) {
                continue;
            }
            TSQLDataSet& dados =
                Abre(*sdsAux4, QStringLiteral("select DES_KIT, KIT_FABRICA from PEC_KIT where EMPRESA = :EMPRESA and KIT = :KIT"),
                     porKit);
            TParams pacote;
            Poe(pacote, "ID", id);
            Poe(pacote, "CONTADOR_PAC", ++contadorPacote);
            Poe(pacote, "KIT", kit);
            PoeTexto(pacote, "DESCRICAO", dados.IsEmpty() ? QString() : dados.Fields(0).AsString());
            PoeTexto(pacote, "CODIGO_NISSAN", dados.IsEmpty() ? QString() : dados.Fields(1).AsString());
            dados.Close();
            PoeTexto(pacote, "CODIGO_MODELO", x.modeloMontadora);
            PoeTexto(pacote, "CODIGO_VERSAO", x.versaoMontadora);
            // The price is for the kit as defined, not the sum of this order's lines, and arrives
            // as text with two decimals.
            Poe(pacote, "PRECO_PUBLICO", CalculaPrecoPacote(x.empresa, x.revenda, kit));
            Executa(*sdsAux,
                    QStringLiteral("insert into ITC_PACOTE (ID, CONTADOR_PAC, CODIGO_DMS, DESCRICAO, CODIGO_NISSAN, "
                                   "CODIGO_MODELO, CODIGO_VERSAO, COD_PACOTE_SIN, COD_PACOTE_DMS, PRECO_PUBLICO) values "
                                   "(:ID, :CONTADOR_PAC, :KIT, :DESCRICAO, :CODIGO_NISSAN, :CODIGO_MODELO, "
                                   ":CODIGO_VERSAO, null, :KIT, :PRECO_PUBLICO)"),
                    pacote);
            // Item numbers restart with each package. The row that opened the package goes on
            // below and becomes its item 1.
            contadorItem = 0;
        }
        if (!completo) {
            continue;
        }
        TParams item;
        Poe(item, "ID", id);
        Poe(item, "CONTADOR_PAC", contadorPacote);
        Poe(item, "CONTADOR_ITEM", ++contadorItem);
        Poe(item, "CODIGO_ITEM_DMS", k.Fields(2));
        Poe(item, "CODIGO_ITEM_NISSAN", k.Fields(3));
        Poe(item, "QUANTIDADE", k.Fields(4).AsFloat());
        Poe(item, "TIPO", k.Fields(1).AsString());
        Executa(*sdsAux,
                QStringLiteral("insert into ITC_PACOTE_ITEM (ID, CONTADOR_PAC, CONTADOR_ITEM, CODIGO_ITEM_DMS, "
                               "CODIGO_ITEM_NISSAN, QUANTIDADE, TIPO) values (:ID, :CONTADOR_PAC, :CONTADOR_ITEM, "
                               ":CODIGO_ITEM_DMS, :CODIGO_ITEM_NISSAN, :QUANTIDADE, :TIPO)"),
                item);
    }
    k.Close();
}

// Prices a kit from its definition and returns text with a decimal point whatever the locale,
// 1234.5 as "1234.50". It opens and closes sdsAux2, so a caller must not be reading from that
// dataset.
QString TdmOficinaServer::CalculaPrecoPacote(qint64 empresa, qint64 revenda, qint64 kit) {
    TParams porKit;
    Poe(porKit, "EMPRESA", empresa);
    Poe(porKit, "REVENDA", revenda);
    Poe(porKit, "KIT", kit);
    TSQLDataSet& tipo =
        Abre(*sdsAux2, QStringLiteral("select CALCULA_PRECO from PEC_KIT where EMPRESA = :EMPRESA and KIT = :KIT"), porKit);
    const QString calcula = tipo.IsEmpty() ? QString() : tipo.Fields(0).AsString();
    tipo.Close();
    QString sql;
    // With S or A the kit's own stored values count: 1.5 time units at 100 plus 2 parts at 30 give
    // 210. Any other value, or a missing kit, uses current prices instead; there a service with
    // neither its own value nor a policy price adds 0. Each half has its own coalesce, since a
    // null sum on one side would make the whole total null.
    if (calcula == QLatin1String("S") || calcula == QLatin1String("A")) {
        sql = QStringLiteral(
            "select coalesce((select sum(UNIDADE_TEMPO * VAL_UNITARIO) from PEC_KIT_SERVICO where EMPRESA = :EMPRESA "
            "and KIT = :KIT), 0) + coalesce((select sum(QUANTIDADE * VAL_UNITARIO) from PEC_PECAS_KIT where EMPRESA = "
            ":EMPRESA and KIT = :KIT), 0)");
    } else {
        // A service's own unit value, else the branch's default price policy.
        sql = QStringLiteral(
            "select coalesce((select sum(case when coalesce(SV.VAL_SERVICO_UNITARIO, 0) > 0 then K.UNIDADE_TEMPO * "
            "SV.VAL_SERVICO_UNITARIO when coalesce(PP.PRC_PUBLICO, 0) > 0 then K.UNIDADE_TEMPO * PP.PRC_PUBLICO else 0 "
            "end) from PEC_KIT_SERVICO K left join OFI_SERVICO SV on SV.EMPRESA = K.EMPRESA and SV.SERVICO = K.SERVICO "
            "left join OFI_PARAMETRO OP on OP.EMPRESA = :EMPRESA and OP.REVENDA = :REVENDA left join "
            "OFI_POLITICA_PRECO PP on PP.EMPRESA = OP.EMPRESA and PP.REVENDA = OP.REVENDA and PP.POLITICA_PRECO = "
            "OP.POLITICA_PADRAO where K.EMPRESA = :EMPRESA and K.KIT = :KIT), 0) + coalesce((select sum(PK.QUANTIDADE * "
            "I.PRECO_PUBLICO_ATUAL) from PEC_PECAS_KIT PK join PEC_ITEM_ESTOQUE I on I.EMPRESA = PK.EMPRESA and "
            "I.ITEM_ESTOQUE = PK.ITEM_ESTOQUE where PK.EMPRESA = :EMPRESA and PK.KIT = :KIT), 0)");
    }
    // Both statements are a select without a from, so exactly one row comes back and no IsEmpty
    // test is needed.
    TSQLDataSet& preco = Abre(*sdsAux2, sql, porKit);
    const double valor = preco.Fields(0).AsFloat();
    preco.Close();
    return QString::number(valor, 'f', 2);
}
