/*
 * Listens on a loopback port chosen by the system and hands each connection's incoming bytes to
 * Read. Read buffers per socket until a full header and a Content-Length body have arrived. It
 * then takes the method name and parameters from the SOAP envelope, appends a Call, and answers
 * according to Script. Tests fill Script beforehand, point the client at Host, and inspect Calls
 * afterwards.
 */
#pragma once
// A loopback HTTP peer that answers SOAP calls from a script: for each method name, the
// result text to answer, or a failure (HTTP 500, a dropped connection, a body that is not
// XML). It records every request (method, SOAPAction, token header, body) in order.
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <pugixml.hpp>
#include <vector>

namespace crtest {

class FakeSoapService : public QObject {
public:
    enum class Answer { Result, HttpError, Drop, NotXml };
    struct Reply {
        Answer Kind = Answer::Result;
        QString Text;
    };
    struct Call {
        QString Method;
        QByteArray SoapAction;
        QByteArray Token;
        QByteArray UserAgent;
        QByteArray Body;
        std::map<QString, QString> Params;
    };

    FakeSoapService()
    {
        FServer.listen(QHostAddress::LocalHost, 0);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can cover several sockets, so all pending ones are taken.
            while (QTcpSocket *s = FServer.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { Read(s); });
        });
    }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(FServer.serverPort()); }

    std::map<QString, Reply> Script;
    std::vector<Call> Calls;

private:
    void Read(QTcpSocket *s)
    {
        // A request may arrive over several reads, so bytes accumulate per socket.
        QByteArray &buf = FBuffers[s];
        buf += s->readAll();
        const qsizetype head = buf.indexOf("\r\n\r\n");
        // The header is incomplete until the blank line arrives; the next readyRead retries.
        if (head < 0)
            return;
        qsizetype length = 0;
        Call call;
        for (const QByteArray &line : buf.left(head).split('\n')) {
            const QByteArray l = line.trimmed();
            const qsizetype colon = l.indexOf(':');
            // Header names are lowercased, so matching ignores case.
            const QByteArray name = l.left(colon).toLower(), value = l.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "soapaction")
                call.SoapAction = value;
            else if (name == "x-upload-token")
                call.Token = value;
            else if (name == "user-agent")
                call.UserAgent = value;
        }
        // Waits for the full body: a header ending at offset 100 with Content-Length 250 needs at
        // least 354 bytes.
        if (buf.size() < head + 4 + length)
            return;
        call.Body = buf.mid(head + 4, length);
        // Consumed bytes are removed, so a following request on the same connection starts at the
        // buffer head.
        buf.remove(0, head + 4 + length);
        pugi::xml_document doc;
        doc.load_buffer(call.Body.constData(), static_cast<size_t>(call.Body.size()));
        // Expects Envelope, then Body, then the method element. If the body does not parse, these
        // are empty pugixml nodes and Method becomes empty.
        const pugi::xml_node method = doc.document_element().first_child().first_child();
        call.Method = QString::fromUtf8(method.name());
        // Each child element of the method becomes one parameter; a repeated name keeps the last
        // value.
        for (const pugi::xml_node p : method.children())
            call.Params[QString::fromUtf8(p.name())] = QString::fromUtf8(p.text().get());
        Calls.push_back(call);
        // A method missing from Script gets the default Reply: a Result with empty text.
        const Reply reply = Script.count(call.Method) ? Script[call.Method] : Reply{};
        QByteArray status = "200 OK", body;
        switch (reply.Kind) {
        case Answer::Drop:
            // The call is already in Calls; the peer sees the connection close with no response.
            s->abort();
            return;
        case Answer::HttpError:
            status = "500 Internal Server Error";
            body = "oops";
            break;
        case Answer::NotXml:
            body = "<<< not xml";
            break;
        case Answer::Result:
            // reply.Text is inserted unescaped, so a script can return XML markup as the result.
            body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                   "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><" +
                   call.Method.toUtf8() + "Response xmlns=\"http://corvalenpoker/webservice/\"><" +
                   call.Method.toUtf8() + "Result>" + reply.Text.toUtf8() + "</" + call.Method.toUtf8() +
                   "Result></" + call.Method.toUtf8() + "Response></soap:Body></soap:Envelope>";
            break;
        }
        // The connection stays open after the reply, so the same socket can carry further
        // requests.
        s->write("HTTP/1.1 " + status + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    QTcpServer FServer;
    std::map<QTcpSocket *, QByteArray> FBuffers;
};

} // namespace crtest
