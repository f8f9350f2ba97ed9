-- A small shop to try the workbench on: tables with keys, a view, a function, a trigger and a
-- sequence, in the schema "shop" of the sandbox database.
create schema shop;
set search_path to shop;

create sequence invoice_number start 1000;

create table customer (
    id serial primary key,
    name varchar(80) not null,
    email varchar(120) unique,
    created_at timestamp not null default now()
);

create table product (
    id serial primary key,
    code varchar(20) not null unique,
    description text not null,
    price numeric(10,2) not null check (price >= 0)
);

create table orders (
    id serial primary key,
    customer_id integer not null references customer (id),
    invoice integer not null default nextval('invoice_number'),
    ordered_at timestamp not null default now(),
    total numeric(12,2) not null default 0
);

create table order_item (
    order_id integer not null references orders (id) on delete cascade,
    product_id integer not null references product (id),
    quantity integer not null check (quantity > 0),
    unit_price numeric(10,2) not null,
    primary key (order_id, product_id)
);
create index order_item_product_idx on order_item (product_id);

create function order_total(p_order integer) returns numeric
language sql stable as $$
    select coalesce(sum(quantity * unit_price), 0) from shop.order_item where order_id = p_order
$$;

create function refresh_order_total() returns trigger
language plpgsql as $$
begin
    update shop.orders
       set total = shop.order_total(coalesce(new.order_id, old.order_id))
     where id = coalesce(new.order_id, old.order_id);
    return null;
end
$$;

create trigger order_item_total
    after insert or update or delete on order_item
    for each row execute function refresh_order_total();

create view customer_orders as
select c.name, o.invoice, o.ordered_at, o.total
  from customer c
  join orders o on o.customer_id = c.id;

insert into customer (name, email) values
    ('Ana Souza', 'ana@example.com'),
    ('Bruno Lima', 'bruno@example.com'),
    ('Carla Dias', null);
insert into product (code, description, price) values
    ('P-100', 'Notebook', 3500.00),
    ('P-200', 'Mouse', 45.90),
    ('P-300', 'Keyboard', 120.00);
insert into orders (customer_id) values (1), (2);
insert into order_item values (1, 1, 1, 3500.00), (1, 2, 2, 45.90);
insert into order_item values (2, 3, 1, 120.00);
