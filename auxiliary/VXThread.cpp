/*
 * Ties a std::thread to a shared object that the thread itself keeps alive. Creation goes through
 * a factory because start() needs a shared pointer to exist already; the run then calls the
 * message and clears the running flag.
 */
#include "auxiliary/VXThread.h"

#include <QDebug>

#include <system_error>

VXThread::VXThread(Message message) : m_message(std::move(message)) {}

std::shared_ptr<VXThread> VXThread::create(Message message)
{
    return std::shared_ptr<VXThread>(new VXThread(std::move(message)));
}

std::shared_ptr<VXThread> VXThread::startNewThread(Message message)
{
    std::shared_ptr<VXThread> thread = create(std::move(message));
    thread->start();
    return thread;
}

VXThread::~VXThread()
{
    if (!m_thread.joinable())
        return;
    // A thread cannot join itself, and destroying a handle that is still joinable would end the
    // program, hence the detach.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

bool VXThread::start()
{
    if (m_started)
        return false;
    // Set before the thread exists; set afterwards, it could overwrite the false of a run that had
    // already ended.
    m_running = true;
    try {
        // The thread's own reference keeps the object alive until run() has returned.
        m_thread = std::thread([self = shared_from_this()] { self->run(); });
    } catch (const std::system_error &error) {
        qWarning().noquote()
            << QStringLiteral("ERROR; return code from pthread_create() is %1\n").arg(error.code().value());
        m_running = false;
        return false;
    }
    m_started = true;
    return true;
}

void VXThread::join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void VXThread::run()
{
    if (m_message)
        m_message();
    m_running = false;
}
