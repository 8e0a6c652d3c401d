// The SOAP client and the SMS and vehicle-financing bindings against a loopback SOAP server.

#include <gtest/gtest.h>

#include <QFile>
#include <mutex>
#include <pugixml.hpp>
#include <sstream>

#include "core/net/soap/FiStatus.h"
#include "core/net/soap/FiVenda.h"
#include "core/net/soap/Human_Sms.h"
#include "platform/net/SoapSerializer.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Used both to build the replies and to check the namespace of the requests, so the two sides are
// held to the same value.
const char* const Envelope = "http://schemas.xmlsoap.org/soap/envelope/";

// The namespace of an element as the XML rules resolve it (prefixed or default declarations).
QString NamespaceOf(pugi::xml_node element) {
    const std::string name = element.name();
    const size_t colon = name.find(':');
    // The prefix decides which declaration counts: "ns:return" looks for "xmlns:ns", while a plain
    // "return" looks for "xmlns".
    const std::string attribute = colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
    // Walks from the element outwards, so the nearest declaration wins over one further up. The
    // document node is not an element and ends the walk.
    for (pugi::xml_node node = element; node && node.type() == pugi::node_element; node = node.parent())
        if (const pugi::xml_attribute declaration = node.attribute(attribute.c_str()))
            return QString::fromUtf8(declaration.value());
    // An empty result means that no declaration applies; a prefix that was never declared ends
    // here too.
    return {};
}

// Tests compare names without the prefix, because the client is free to choose any prefix for a
// namespace.
QString Local(pugi::xml_node element) {
    return SoapXml::LocalName(element);
}

// The body goes in as it stands, so callers must pass well-formed, escaped XML. The envelope is
// declared with a prefix rather than as the default namespace; elements in the body without a
// declaration of their own therefore stay in no namespace.
std::string Answer(const QString& body) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soapenv:Envelope xmlns:soapenv=\"") +
            QString::fromLatin1(Envelope) + QStringLiteral("\"><soapenv:Body>") + body +
            QStringLiteral("</soapenv:Body></soapenv:Envelope>"))
        .toStdString();
}

std::string Fault(const QString& code, const QString& text, const QString& detail) {
    // An empty detail leaves the whole detail element out, which is how a fault without a service
    // exception is made. All three values are filled in by a single arg call, so a percent sign
    // and digit inside one of them is not replaced by the next.
    return Answer(QStringLiteral("<soapenv:Fault><faultcode>%1</faultcode><faultstring>%2</faultstring>%3"
                                 "</soapenv:Fault>")
                      .arg(code, text,
                           detail.isEmpty() ? QString() : QStringLiteral("<detail>%1</detail>").arg(detail)));
}

// A SOAP peer on the loopback: answers every post with the reply set by the test and keeps the last
// request's body and headers.
class SoapLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        // The pattern matches every path, so the three service addresses set below share one
        // handler and one stored request.
        server_.Server().Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            // Each post overwrites the last one; a test that calls twice sees the second request
            // only.
            body_ = request.body;
            action_ = request.get_header_value("SOAPAction");
            contentType_ = request.get_header_value("Content-Type");
            response.status = status_;
            response.set_content(reply_, "text/xml; charset=utf-8");
        });
        server_.Start();
        Human_Sms::HumanSmsSettings().Url = server_.BaseUrl() + QStringLiteral("/sms");
        FiSettings().VendaUrl = server_.BaseUrl() + QStringLiteral("/venda");
        FiSettings().StatusUrl = server_.BaseUrl() + QStringLiteral("/status");
    }
    void TearDown() override {
        // The settings are global and would otherwise go on naming the port of a server that is
        // about to stop.
        Human_Sms::HumanSmsSettings().Url.clear();
        FiSettings().VendaUrl.clear();
        FiSettings().StatusUrl.clear();
    }
    // The reply stays in force for every later call until it is replaced. The status goes back to
    // 200 unless it is given again, so a failing status does not carry over.
    void Reply(std::string text, int status = 200) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(text);
        status_ = status;
    }
    // The first element of the request's body.
    pugi::xml_node RequestBody() {
        std::lock_guard lock(mutex_);
        // Parsing copies the text into request_, so the returned node stays valid after the lock
        // is released. A second call parses again and invalidates the nodes handed out before.
        EXPECT_TRUE(request_.load_string(body_.c_str()));
        // pugixml drops the XML declaration by default, which makes the envelope the first child.
        const pugi::xml_node envelope = request_.first_child();
        EXPECT_EQ(NamespaceOf(envelope), QString::fromLatin1(Envelope));
        // For the sale service this is the element named after the operation; for the SMS service
        // it is the request message itself.
        return SoapXml::FirstElement(SoapXml::Child(envelope, "Body"));
    }

    LoopbackHttpServer server_;
    std::mutex mutex_;
    std::string reply_, body_, action_, contentType_;
    int status_ = 200;
    // Owns the tree behind the nodes from RequestBody, so it has to live as long as the fixture.
    pugi::xml_document request_;
};

TEST_F(SoapLoopback, IniciaVendaSendsTheWrappedRequestElementByElement) {
    const TFiSettings& fi = FiSettings();
    // The reply uses two namespaces, as the binding expects: one for the response and its return
    // element, another for the fields inside.
    Reply(Answer(QStringLiteral("<ns:iniciaVendaResponse xmlns:ns=\"%1\"><ns:return xmlns:ax=\"%2\">"
                                "<ax:message>Venda iniciada</ax:message><ax:statusCode>0</ax:statusCode>"
                                "</ns:return></ns:iniciaVendaResponse>")
                     .arg(fi.WebServicesNamespace(), fi.ResultNamespace())));
    FiVenda::VeiculoIn veiculo;
    veiculo.Setchassi(QStringLiteral("9BWZZZ377VT004251"));
    veiculo.SetanoModelo(2025);
    FiVenda::FichaCadastralPFIn ficha;
    ficha.Setnome(QStringLiteral("Maria da Silva"));
    // Each call appends a new address and returns it, so these two lines make two addresses rather
    // than changing one.
    ficha.Addenderecos().Setcidade(QStringLiteral("Curitiba"));
    ficha.Addenderecos().Setcidade(QStringLiteral("Londrina"));

    // Header and fichaPJ are null on purpose, to show how missing objects are written next to
    // filled ones.
    const auto result = FiVenda::VendaPortType().iniciaVenda(nullptr, &veiculo, &ficha, nullptr);

    ASSERT_TRUE(result);
    EXPECT_EQ(result->message_(), QStringLiteral("Venda iniciada"));
    // The flag tells a status of 0 that was received from one that was missing, since both read as
    // 0.
    EXPECT_TRUE(result->statusCode_Specified());
    EXPECT_EQ(result->statusCode(), 0);
    // The quotes belong to the header's value. The name comes from the registered pattern
    // "urn:%operationName%" with the operation filled in.
    EXPECT_EQ(action_, "\"urn:iniciaVenda\"");
    EXPECT_EQ(contentType_, "text/xml; charset=utf-8");

    const pugi::xml_node wrapper = RequestBody();
    EXPECT_EQ(Local(wrapper), QStringLiteral("iniciaVenda"));
    EXPECT_EQ(NamespaceOf(wrapper), fi.WebServicesNamespace());
    std::vector<QString> parts;
    for (pugi::xml_node part = wrapper.first_child(); part; part = part.next_sibling())
        parts.push_back(Local(part));
    // A null argument does not shorten the request: all four parts are written, in the order of
    // the parameters.
    EXPECT_EQ(parts, (std::vector<QString>{"header", "veiculo", "fichaPF", "fichaPJ"}));

    const pugi::xml_node header = SoapXml::Child(wrapper, "header");
    EXPECT_EQ(NamespaceOf(header), fi.ParamsNamespace());
    // A null object becomes an empty element marked nil, still in the namespace of its own type.
    EXPECT_TRUE(SoapXml::IsNil(header));
    EXPECT_FALSE(header.first_child());
    EXPECT_TRUE(SoapXml::IsNil(SoapXml::Child(wrapper, "fichaPJ")));

    const pugi::xml_node veiculoXml = SoapXml::Child(wrapper, "veiculo");
    EXPECT_EQ(NamespaceOf(veiculoXml), fi.InputParamsNamespace());
    std::vector<QString> fields;
    for (pugi::xml_node field = veiculoXml.first_child(); field; field = field.next_sibling()) {
        // Name and text are joined so that one comparison below covers which fields were written,
        // their order and their values.
        fields.push_back(Local(field) + QLatin1Char('=') + SoapXml::Text(field));
        EXPECT_EQ(NamespaceOf(field), fi.InputParamsNamespace());
    }
    // Only the two assigned fields, in the type's order; placa, renavam and the rest stay out.
    EXPECT_EQ(fields, (std::vector<QString>{"anoModelo=2025", "chassi=9BWZZZ377VT004251"}));

    const pugi::xml_node fichaXml = SoapXml::Child(wrapper, "fichaPF");
    std::vector<QString> fichaFields;
    for (pugi::xml_node field = fichaXml.first_child(); field; field = field.next_sibling())
        fichaFields.push_back(Local(field));
    // A list has no element around it: each item is a sibling with the field's name. The addresses
    // come before nome although nome was set first, because the type fixes the order.
    EXPECT_EQ(fichaFields, (std::vector<QString>{"enderecos", "enderecos", "nome"}));
    // Child gives the first match, so this also shows that the items keep the order in which they
    // were added.
    EXPECT_EQ(SoapXml::Text(SoapXml::Child(SoapXml::Child(fichaXml, "enderecos"), "cidade")),
              QStringLiteral("Curitiba"));
}

TEST_F(SoapLoopback, FaturaPedidoWritesIntegerAndTextPartsUnqualifiedAndTheHeaderFields) {
    // These elements carry no namespace at all, and the client still has to find the return
    // element by its name. The nil mark turns into an empty result instead of an object with blank
    // fields.
    Reply(Answer(
        QStringLiteral("<faturaPedidoResponse><return xsi:nil=\"true\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/></faturaPedidoResponse>")));
    FiVenda::FIHeader header;
    header.SetdmsKey(QStringLiteral("CHAVE-DMS"));
    header.Setkey(QStringLiteral("segredo-123"));

    const auto result =
        FiVenda::VendaPortType().faturaPedido(&header, 77, 1234, QStringLiteral("2026-12-14"));

    EXPECT_FALSE(result);  // a nil return
    const pugi::xml_node wrapper = RequestBody();
    const pugi::xml_node headerXml = SoapXml::Child(wrapper, "header");
    EXPECT_EQ(SoapXml::Text(SoapXml::Child(headerXml, "dmsKey")), QStringLiteral("CHAVE-DMS"));
    EXPECT_EQ(NamespaceOf(SoapXml::Child(headerXml, "key")), FiSettings().ParamsNamespace());
    // idLoja was never assigned, so it is left out rather than written empty.
    EXPECT_FALSE(SoapXml::Child(headerXml, "idLoja"));
    // A default namespace on the wrapper would be inherited by these parts, and NamespaceOf would
    // return it. The simple values must stay unqualified, unlike the header, whose fields have the
    // namespace of their type.
    for (const char* part : {"numeroPedidoDMS", "numeroNotaFiscal", "dataFaturamento"})
        EXPECT_EQ(NamespaceOf(SoapXml::Child(wrapper, part)), QString()) << part;
    EXPECT_EQ(SoapXml::Text(SoapXml::Child(wrapper, "numeroNotaFiscal")), QStringLiteral("1234"));
}

TEST_F(SoapLoopback, VendasEmAndamentoReadsTwoVehicles) {
    QFile fixture(QStringLiteral(SOAP_FIXTURES "/vendas-em-andamento-dois-veiculos.xml"));
    // A missing fixture stops the test here, instead of failing later as an unreadable reply.
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    Reply(fixture.readAll().toStdString());

    const auto result = FiVenda::VendaPortType().vendasEmAndamento(nullptr);

    ASSERT_TRUE(result);
    EXPECT_EQ(result->statusCode(), 1);
    ASSERT_EQ(result->vendasCount(), 2);
    EXPECT_EQ(result->vendas(0).chassi(), QStringLiteral("9BWAA05U09P000001"));
    EXPECT_EQ(result->vendas(0).propostaId(), QStringLiteral("P-1"));
    EXPECT_EQ(result->vendas(1).cpfVendedor(), QStringLiteral("11144477735"));
    // The second vehicle comes without this date; the flag reports that, where the value alone
    // could not.
    EXPECT_FALSE(result->vendas(1).dataInicioVenda_Specified());
    EXPECT_EQ(action_, "\"urn:vendasEmAndamento\"");
}

// Fills every field of an object from the type table: texts with their names, integers with their
// positions, two items per list, nested objects likewise.
void Preenche(TRemotable& object, int depth = 0) {
    const TRemotableType& type = object.RemotableType();
    for (int i = 0; i < type.FieldCount(); ++i) {
        const TSoapFieldInfo& field = type.Field(i);
        TSoapSlot& slot = object.Slot(i);
        // Writing to the slot goes past the setters, which would have set this mark. The writer
        // leaves unmarked fields out, so without it the filled values would never reach the reply.
        slot.Specified = true;
        switch (field.Kind) {
            case TSoapKind::Text:
                // The depth makes the same field differ between levels: municipio at depth 5 holds
                // "municipio5".
                slot.Text = QString::fromLatin1(field.Name) + QString::number(depth);
                break;
            case TSoapKind::Object:
                slot.Object = field.ItemType().Create();
                // The recursion ends because the types nest to a limited depth; a type that
                // contained itself would never finish.
                Preenche(*slot.Object, depth + 1);
                break;
            case TSoapKind::List:
                for (int item = 0; item < 2; ++item) {
                    slot.Items.push_back(field.ItemType().Create());
                    // The two items get different depths, so swapped or repeated items show up as
                    // a difference. A list at depth 0 fills its items with depths 1 and 2.
                    Preenche(*slot.Items.back(), depth + 1 + item);
                }
                break;
            default:
                // Combines level and position, so that a number read into a neighbouring field is
                // noticed: field 3 at depth 2 holds 203.
                slot.Number = 100 * depth + i;
                break;
        }
    }
}

// Compares two objects field by field; gives the path of the first difference, empty when equal.
QString Diferenca(const TRemotable& a, const TRemotable& b, const QString& path = {}) {
    const TRemotableType& type = a.RemotableType();
    // Compares addresses, since each type has a single descriptor. Once they match, the slots of
    // both objects line up by index.
    if (&type != &b.RemotableType())
        return path + QStringLiteral(" (type)");
    for (int i = 0; i < type.FieldCount(); ++i) {
        const TSoapSlot& x = a.Slot(i);
        const TSoapSlot& y = b.Slot(i);
        const QString here = path + QLatin1Char('/') + QString::fromLatin1(type.Field(i).Name);
        // Equal list sizes and matching presence of the nested object are settled here, which is
        // what lets the code below dereference both sides without further checks.
        if (x.Specified != y.Specified || x.Text != y.Text || x.Number != y.Number ||
            x.Items.size() != y.Items.size() || bool(x.Object) != bool(y.Object))
            return here;
        // The path grows on the way down, as in "/vendas/fichaPF/nome". It names the list field
        // but not the item's index.
        if (x.Object)
            if (const QString inner = Diferenca(*x.Object, *y.Object, here); !inner.isEmpty())
                return inner;
        for (size_t item = 0; item < x.Items.size(); ++item)
            if (const QString inner = Diferenca(*x.Items[item], *y.Items[item], here); !inner.isEmpty())
                return inner;
    }
    return {};
}

TEST_F(SoapLoopback, FechaVendaReadsBackAWholeCompleteSale) {
    FiVenda::FechamentoVendaResult esperado;
    // The expected object is filled from the type table, written with the client's own serializer
    // and served as the reply. New fields in the table are therefore covered without touching this
    // test.
    Preenche(esperado);
    pugi::xml_document reply;
    pugi::xml_node envelope = reply.append_child("e:Envelope");
    envelope.append_attribute("xmlns:e").set_value(Envelope);
    pugi::xml_node response =
        SoapXml::AddElement(envelope.append_child("e:Body"), QStringLiteral("fechaVendaResponse"),
                            FiSettings().WebServicesNamespace());
    SoapXml::WriteObject(
        SoapXml::AddElement(response, QStringLiteral("return"), FiSettings().ResultNamespace()), esperado);
    std::ostringstream text;
    reply.save(text);
    Reply(text.str());

    const auto result = FiVenda::VendaPortType().fechaVenda(nullptr, 4711);

    ASSERT_TRUE(result);
    // Streams nothing extra: on failure the compared text is itself the path of the first field
    // that differs.
    EXPECT_EQ(Diferenca(esperado, *result), QString());
    ASSERT_EQ(result->vendasCount(), 2);
    const FiVenda::VendaCompletaOut& venda = result->vendas(1);
    ASSERT_TRUE(venda.fichaPF() && venda.fichaPF()->conjuge() &&
                venda.fichaPF()->conjuge()->enderecoComercial());
    // The comparison above works by slot index; these lines check that the named getters read the
    // right slots. The depths add up as follows: vendas(1) is 2, fichaPF 3, conjuge 4 and
    // enderecoComercial 5.
    EXPECT_EQ(venda.fichaPF()->conjuge()->enderecoComercial()->municipio(), QStringLiteral("municipio5"));
    EXPECT_EQ(venda.ultimaPropostaCredito()->valorReceberBanco(), QStringLiteral("valorReceberBanco3"));
    // The second item of a list inside vendas(1) sits at depth 2 + 1 + 1 = 4.
    EXPECT_EQ(venda.receitasFinanceiras(1).valorRetencaoPISCOFINS(),
              QStringLiteral("valorRetencaoPISCOFINS4"));
    EXPECT_EQ(SoapXml::Text(SoapXml::Child(RequestBody(), "numeroPedidoDMS")), QStringLiteral("4711"));
}

TEST_F(SoapLoopback, GetMoSendsTheLiteralBodyAndReadsTheMoItems) {
    const QString ns = Human_Sms::HumanSmsSettings().Namespace();
    // The mo elements stand directly in the response with no list element around them, and the
    // binding gathers them under mos. The second one leaves out several fields on purpose.
    Reply(Answer(
        QStringLiteral("<getMoResp xmlns=\"%1\"><status>00</status><statusMessage>Ok</statusMessage>"
                       "<mo><id>9007199254740993</id><dateReceived>2026-03-01T10:15:30-03:00</dateReceived>"
                       "<mobile>5541999990000</mobile><body>Sim</body></mo>"
                       "<mo><id>2</id><body>Nao</body><mtId>mt-2</mtId></mo></getMoResp>")
            .arg(ns)));
    Human_Sms::getMoReq request;
    request.Setid(QStringLiteral("lote-7"));

    const auto result = Human_Sms::SmsService().getMo(request);

    // This service has no action, but the header is still sent, as a pair of quotes.
    EXPECT_EQ(action_, "\"\"");
    const pugi::xml_node body = RequestBody();
    // In literal style the request object is the body's first element, with no element named after
    // the operation around it.
    EXPECT_EQ(Local(body), QStringLiteral("getMoReq"));
    EXPECT_EQ(NamespaceOf(body), ns);
    EXPECT_EQ(SoapXml::Text(SoapXml::Child(body, "id")), QStringLiteral("lote-7"));
    EXPECT_FALSE(SoapXml::Child(body, "mobile"));
    EXPECT_FALSE(SoapXml::Child(body, "startPeriod"));

    EXPECT_EQ(result->status(), QStringLiteral("00"));
    ASSERT_EQ(result->mosCount(), 2);
    // The value is 2^53 + 1, which a double cannot hold; reading the id through floating point
    // would give 9007199254740992.
    EXPECT_EQ(result->mos(0).id(), Q_INT64_C(9007199254740993));
    const QDateTime recebido = DateTimeToQDateTime(result->mos(0).dateReceived());
    // 10:15:30 at -03:00 is 13:15:30 UTC. Comparing in UTC keeps the result independent of the
    // machine's time zone.
    EXPECT_EQ(recebido.toUTC(), QDateTime(QDate(2026, 3, 1), QTime(13, 15, 30), Qt::UTC));
    EXPECT_EQ(result->mos(1).mtId(), QStringLiteral("mt-2"));
    EXPECT_FALSE(result->mos(1).dateReceived_Specified());
}

TEST_F(SoapLoopback, SendSmsWritesSchemaNamesRequiredFieldsAndEnumerations) {
    Reply(Answer(QStringLiteral("<sendSmsResp xmlns=\"%1\"><status>00</status></sendSmsResp>")
                     .arg(Human_Sms::HumanSmsSettings().Namespace())));
    Human_Sms::sendSmsReq request;
    // The setters are called in another order than the schema's, and to_ has an underscore that
    // must not appear in the element's name.
    request.Setto_(QStringLiteral("5541999990000"));
    request.SetcallbackOption(Human_Sms::callbackOption::FINAL);
    request.SetdataCoding(-8);
    request.Setschedule(EncodeDateTime(2026, 12, 14, 9, 30, 0, 0));

    const auto result = Human_Sms::SmsService().sendSms(request);

    EXPECT_EQ(result->status(), QStringLiteral("00"));
    const pugi::xml_node body = RequestBody();
    EXPECT_EQ(Local(body), QStringLiteral("sendSmsReq"));
    std::vector<QString> fields;
    for (pugi::xml_node field = body.first_child(); field; field = field.next_sibling())
        fields.push_back(Local(field) + QLatin1Char('=') + SoapXml::Text(field));
    // Four fields were set and msg is added by the writer. The count must hold before the indexes
    // below are used.
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0], QStringLiteral("to=5541999990000"));
    EXPECT_EQ(fields[1], QStringLiteral("msg="));  // required, so written though never set
    // Only the part up to the milliseconds is compared; what follows them is left open.
    EXPECT_TRUE(fields[2].startsWith(QStringLiteral("schedule=2026-12-14T09:30:00.000")))
        << fields[2].toStdString();
    EXPECT_EQ(fields[3], QStringLiteral("callbackOption=FINAL"));
    EXPECT_EQ(fields[4], QStringLiteral("dataCoding=-8"));
}

TEST_F(SoapLoopback, FaultsRaiseTheirOwnExceptionsWithoutRequestData) {
    const QString ns = Human_Sms::HumanSmsSettings().Namespace();
    Human_Sms::cancelSmsReq request;
    // The id is made easy to recognise, so that the check on what() below can tell whether request
    // data leaked into the error text.
    request.Setid(QStringLiteral("dado-pessoal-5541999990000"));
    const Human_Sms::SmsService sms;

    // The element inside the detail decides which exception is raised. The status is 500, yet the
    // fault in the body takes precedence over a plain HTTP error.
    Reply(Fault("soapenv:Server", "Falha no envio",
                QStringLiteral(
                    "<ns:SmsServiceException xmlns:ns=\"%1\"><ns:message>Conta bloqueada</ns:message>"
                    "</ns:SmsServiceException>")
                    .arg(ns)),
          500);
    try {
        sms.cancelSms(request);
        // FAIL records the failure and returns from the test, so it does not end up in the handler
        // below.
        FAIL() << "no fault raised";
    } catch (const Human_Sms::SmsServiceException& fault) {
        // Two different texts: message() comes from the detail, while Message() gives the
        // faultstring.
        EXPECT_EQ(fault.message(), QStringLiteral("Conta bloqueada"));
        EXPECT_EQ(fault.FaultCode, QStringLiteral("soapenv:Server"));
        EXPECT_EQ(fault.Message(), QStringLiteral("Falha no envio"));
        EXPECT_FALSE(QString::fromUtf8(fault.what()).contains(QStringLiteral("5541999990000")));
    }

    // The same call now raises another type. This detail uses a default namespace instead of a
    // prefix, and both forms have to be recognised.
    Reply(Fault("soapenv:Client", "Pedido inválido",
                QStringLiteral("<InvalidRequestException xmlns=\"%1\"><message>id vazio</message>"
                               "</InvalidRequestException>")
                    .arg(ns)),
          500);
    try {
        sms.cancelSms(request);
        FAIL() << "no fault raised";
    } catch (const Human_Sms::InvalidRequestException& fault) {
        EXPECT_EQ(fault.message(), QStringLiteral("id vazio"));
        EXPECT_EQ(fault.FaultString, QStringLiteral("Pedido inválido"));
    }

    // Without a detail there is nothing to choose a service exception by, so the general fault is
    // expected.
    Reply(Fault("soapenv:Server", "Serviço indisponível", {}), 500);
    // Handlers are tried in order, so the one for service exceptions stands first and fails the
    // test before the general handler could accept such a fault.
    try {
        FiStatus::StatusPortType().status(nullptr);
        FAIL() << "no fault raised";
    } catch (const ERemotableException&) {
        FAIL() << "a plain fault is no fault type of the service";
    } catch (const ESOAPFault& fault) {
        EXPECT_EQ(fault.FaultCode, QStringLiteral("soapenv:Server"));
        EXPECT_EQ(fault.FaultString, QStringLiteral("Serviço indisponível"));
    }
}

TEST_F(SoapLoopback, MalformedRepliesRaiseTheSoapError) {
    const FiStatus::StatusPortType status;
    // The replies fail at different stages: text that does not parse, XML that is no envelope, an
    // envelope with an empty body, and bodies without a usable result. All come with status 200,
    // so the error has to arise from reading them.
    const struct {
        std::string reply;
        int code;
    } cases[] = {
        {"not xml at all <", 200},
        {"<html><body>proxy</body></html>", 200},
        {Answer(QString()), 200},
        {Answer(
             QStringLiteral("<statusResponse><return><statusCode>um</statusCode></return></statusResponse>")),
         200},
        {Answer(QStringLiteral("<outraCoisa/>")), 200},
    };
    for (const auto& item : cases) {
        Reply(item.reply, item.code);
        // The reply is added to the message because all rounds share this line and would otherwise
        // look alike in a failure.
        EXPECT_THROW(status.getVersion(nullptr), ESOAPError) << item.reply;
    }
    // A failing status without a fault stays the HTTP error, with the reply kept.
    Reply("gateway down", 502);
    try {
        status.getVersion(nullptr);
        FAIL() << "no error raised";
    } catch (const EHTTPProtocolError& error) {
        // This text is as unreadable as the first case above; it is the 502 that makes it an HTTP
        // error instead of a SOAP one.
        EXPECT_EQ(error.ErrorCode, 502);
    }
}

// The registries are read without creating any service first, so the registrations must have run
// before the test begins.
TEST(SoapRegistration, StartUpRegistersPortsTypesAndSchemaNames) {
    const TSoapPortInfo& venda = InvRegistry().Port(QStringLiteral("VendaPortType"));
    EXPECT_EQ(venda.SoapAction, QStringLiteral("urn:%operationName%"));
    EXPECT_TRUE(venda.Document);
    // Both services are document style. The sale service is not literal and gets an element per
    // operation around its parts, while the SMS service sends the request object as the body.
    EXPECT_FALSE(venda.Literal);
    EXPECT_TRUE(venda.Parts.value(QStringLiteral("fechaVenda")).value(QStringLiteral("return")).Optional);
    const TSoapPortInfo& sms = InvRegistry().Port(QStringLiteral("SmsService"));
    EXPECT_TRUE(sms.Document && sms.Literal);
    EXPECT_EQ(sms.Encoding, QStringLiteral("UTF-8"));
    EXPECT_EQ(sms.Namespace, QStringLiteral("https://api.sms-gateway.local/services/soap/v1/sms"));

    const TRemClassRegistry& types = RemClassRegistry();
    // The 2 exists only in the C++ name; the registry keeps the schema's name, which is the one
    // meant for the XML.
    EXPECT_EQ(types.Info(Human_Sms::simpleSendSmsRequest2::Type()).XSName,
              QStringLiteral("simpleSendSmsRequest"));
    EXPECT_TRUE(types.IsLiteral(Human_Sms::sendSmsReq::Type()));
    // The literal mark belongs to whole messages such as sendSmsReq, not to types that only occur
    // inside one.
    EXPECT_FALSE(types.IsLiteral(Human_Sms::mo::Type()));
    EXPECT_EQ(types.XSInfoNamespace(QStringLiteral("Array_Of_SisDiaIncidenciaOut")),
              FiSettings().OutputParamsNamespace());
    // Both bindings register a type under this schema name, so the lookup has to go by the C++
    // type to tell them apart.
    EXPECT_EQ(types.Info(FiStatus::FIHeader::Type()).XSName, QStringLiteral("FIHeader"));
    EXPECT_EQ(types.Info(FiVenda::FIHeader::Type()).Namespace, FiSettings().ParamsNamespace());
    // Both bindings' own copies of the header carry the same fields.
    EXPECT_EQ(FiStatus::FIHeader::Type().FieldCount(), FiVenda::FIHeader::Type().FieldCount());
}

TEST(SoapTypes, ObjectsOwnTheirMembersAndKnowWhatWasAssigned) {
    FiVenda::FichaCadastralPJIn ficha;
    EXPECT_FALSE(ficha.cnpj_Specified());
    // The object takes over the address through the unique_ptr, and the getter below then changes
    // that same address in place.
    ficha.Setendereco(std::make_unique<FiVenda::EnderecoIn>());
    ficha.endereco()->Setrua(QStringLiteral("Rua XV"));
    ficha.Addfornecedores().Setnome(QStringLiteral("Peças Sul"));
    EXPECT_TRUE(ficha.endereco_Specified());
    // Adding an item is enough to mark the list as assigned; no setter is called for it.
    EXPECT_TRUE(ficha.fornecedores_Specified());
    EXPECT_EQ(ficha.fornecedoresCount(), 1);
    // Fixed counts make a field that is added to or dropped from the type table show up here.
    EXPECT_EQ(FiVenda::VendaCompletaOut::Type().FieldCount(), 39);
    EXPECT_EQ(FiVenda::FichaCadastralPFOut::Type().FieldCount(),
              FiVenda::FichaCadastralPFIn::Type().FieldCount());
    EXPECT_EQ(FiVenda::PropostaCreditoOut::Type().FieldCount(), 29);
}

}  // namespace
