#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// Two stages of one job on two threads: a producer fills batches, the
// consumer empties them, each while the other works. The batches are a
// fixed set made once and passed back and forth, so however far one stage
// runs ahead of the other, memory stays at that set: a producer that
// finds no empty batch waits for the consumer to give one back.
//
// Either side may end early: the producer with close() (its work is done
// or failed; what it filled is still handed over), the consumer with
// stop() (it wants nothing more; the producer's next empty() says so).
template<typename Batch>
class BatchQueue
{
public:
    explicit BatchQueue(std::size_t batches)
        : pool(batches)
    {
        for (Batch& batch : pool)
            emptyBatches.push_back(&batch);
    }
    BatchQueue(const BatchQueue&) = delete;
    BatchQueue& operator=(const BatchQueue&) = delete;

    // Producer: a batch to fill, as the consumer left it (clear it); null
    // once the consumer stopped.
    Batch* empty() { return take(emptyBatches, nullptr); }

    // Producer: hands a filled batch to the consumer.
    void full(Batch* batch)
    {
        change([&] { fullBatches.push_back(batch); });
    }

    // Producer: how many filled batches the consumer has not taken yet;
    // more than none means that it is the slower one.
    std::size_t waiting()
    {
        std::lock_guard lock(mutex);
        return fullBatches.size();
    }

    // Producer: nothing more will come.
    void close()
    {
        change([this] { closed = true; });
    }

    // Consumer: the next filled batch in the order they were filled; null
    // when the producer closed and every batch was taken, or after stop().
    Batch* next() { return take(fullBatches, &closed); }

    // Consumer: gives an emptied batch back for the producer to fill again.
    void done(Batch* batch)
    {
        change([&] { emptyBatches.push_back(batch); });
    }

    // Consumer: wants nothing more.
    void stop()
    {
        change([this] { stopped = true; });
    }

private:
    // The first batch of `from` once there is one; null after stop(), or
    // when `ended` is set and `from` is empty.
    Batch* take(std::deque<Batch*>& from, const bool* ended)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stopped || (ended && *ended) || !from.empty(); });
        if (stopped || from.empty())
            return nullptr;
        Batch* batch = from.front();
        from.pop_front();
        return batch;
    }

    // Changes the state under the lock and wakes whoever waits for it.
    template<typename Change>
    void change(Change&& apply)
    {
        {
            std::lock_guard lock(mutex);
            apply();
        }
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Batch> pool;
    std::deque<Batch*> emptyBatches;
    std::deque<Batch*> fullBatches;
    bool closed = false;
    bool stopped = false;
};

// Runs `produce` on a thread of its own for as long as the object lives:
// the destructor stops the queue and waits for the thread, so a consumer
// that returns early, by a failure or an exception, never leaves the
// producer running on data that is about to go away.
template<typename Batch>
class ProducerThread
{
public:
    ProducerThread(BatchQueue<Batch>& queue, std::function<void(BatchQueue<Batch>&)> produce)
        : queue(queue)
    {
        // A process at its limit of threads or memory gets an error to
        // report, not an exception that ends it.
        try {
            thread = std::thread([&queue, produce = std::move(produce)] {
                produce(queue);
                queue.close();
            });
        } catch (const std::system_error& error) {
            failure = error.what();
        }
    }
    ProducerThread(const ProducerThread&) = delete;
    ProducerThread& operator=(const ProducerThread&) = delete;
    ~ProducerThread()
    {
        queue.stop();
        if (thread.joinable())
            thread.join();
    }

    // Why the thread could not be started; empty when it runs.
    const std::string& startFailure() const { return failure; }

private:
    BatchQueue<Batch>& queue;
    std::thread thread;
    std::string failure;
};
